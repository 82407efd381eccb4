#!/usr/bin/env python3
"""signature.py: a signature with sign_call, straight through ctypes: the amount shown on the
pad, the encrypted sign data and the pad's serial kept, the 128x64 BMP written for the receipt.

    python3 signature.py PORT AMOUNT FILE.bmp

The library is libOrvekaSignPad.so.0 (OrvekaSignPad.dll on Windows), or the file named by
$ORVEKA_SIGNPAD_LIBRARY. The pad is configured once beforehand (see the README).
"""
import ctypes
import os
import sys

# The result codes of OrvekaSignPad.h, for the cashier.
MEANING = {
    -1: "the port cannot be opened, or another call of the library is running",
    -2: "no pad answers on that port",
    -3: "the pad refused the request, or the customer cancelled on the pad",
    -4: "the pad gave no usable answer",
    -5: "cancelled on the PC",
    -6: "no pad model, or the sign keys are missing",
}


def load_library():
    name = os.environ.get("ORVEKA_SIGNPAD_LIBRARY") or (
        "OrvekaSignPad.dll" if sys.platform == "win32" else "libOrvekaSignPad.so.0")
    if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4:
        return ctypes.WinDLL(name)  # the 32-bit DLL's functions are __stdcall
    return ctypes.CDLL(name)


def last_error(lib):
    """The library's own account of the latest failure (library 0.2 and up), else ''."""
    if not hasattr(lib, "orveka_last_error"):
        return ""
    lib.orveka_last_error.restype = ctypes.c_char_p
    return (lib.orveka_last_error() or b"").decode("cp949", "replace")


def main():
    port, amount, picture = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    lib = load_library()
    lib.sign_call.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p,
                              ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p]
    lib.sign_call.restype = ctypes.c_int

    # The buffers sign_call fills, at the header's sizes.
    serial = ctypes.create_string_buffer(16)      # no terminator
    sign_data = ctypes.create_string_buffer(1536)
    trailer = ctypes.create_string_buffer(32)
    # Texts go in as code page 949 bytes, the file name as the file system's. The call blocks
    # while the customer signs; another thread may end it with orveka_cancel().
    result = lib.sign_call(port, 38400, amount.encode("cp949"), serial, sign_data, trailer,
                           os.fsencode(picture))
    if result < 0:
        print(f"sign_call failed: {result}, {MEANING.get(result, 'unknown result')} "
              f"{last_error(lib)}", file=sys.stderr)
        return 1
    # Success: the result is the number of valid sign data bytes.
    data = sign_data.raw[:result]
    print(f"pad {serial.raw.decode('cp949')}: {len(data)} bytes of sign data, picture in {picture}")
    print("sign data:", data[:16].hex(" ").upper(), "..." if len(data) > 16 else "")
    return 0


if __name__ == "__main__":
    sys.exit(main())
