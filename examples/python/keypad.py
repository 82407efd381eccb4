#!/usr/bin/env python3
"""keypad.py: the customer's number from the pad's keypad (keypad_call), straight through
ctypes, with a time limit that cancels the call from another thread (orveka_cancel).

    python3 keypad.py PORT [SECONDS]

The library is libOrvekaSignPad.so.0 (OrvekaSignPad.dll on Windows), or the file named by
$ORVEKA_SIGNPAD_LIBRARY. The package in bindings/python wraps every export like this.
"""
import ctypes
import os
import sys
import threading

ORVEKA_OK, ORVEKA_CANCELLED = 0, -5


def load_library():
    name = os.environ.get("ORVEKA_SIGNPAD_LIBRARY") or (
        "OrvekaSignPad.dll" if sys.platform == "win32" else "libOrvekaSignPad.so.0")
    # The 32-bit DLL's functions are __stdcall: WinDLL; everywhere else CDLL.
    if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4:
        return ctypes.WinDLL(name)
    return ctypes.CDLL(name)


def last_error(lib):
    """The library's own account of the latest failure (library 0.2 and up), else ''."""
    if not hasattr(lib, "orveka_last_error"):
        return ""
    lib.orveka_last_error.restype = ctypes.c_char_p
    return (lib.orveka_last_error() or b"").decode("cp949", "replace")


def main():
    port = int(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
    lib = load_library()
    lib.keypad_call.argtypes = [ctypes.c_uint, ctypes.c_uint, ctypes.c_char_p]
    lib.keypad_call.restype = ctypes.c_int

    # Past the time limit, end the call as the operator's Esc would. ctypes releases the GIL
    # during keypad_call, so this thread runs while the call waits.
    done = threading.Event()

    def watchdog():
        if not done.wait(seconds):
            while not done.is_set() and lib.orveka_cancel() == 0:
                done.wait(0.05)  # the window is not open yet

    threading.Thread(target=watchdog, daemon=True).start()

    number = ctypes.create_string_buffer(40)  # 40 bytes, as the header says
    result = lib.keypad_call(port, 38400, number)
    done.set()
    if result == ORVEKA_OK:
        print(number.value.decode("cp949"))  # texts are code page 949
        return 0
    if result == ORVEKA_CANCELLED:
        print(f"no entry within {seconds:g} s", file=sys.stderr)
        return 3
    print(f"keypad_call failed: {result} {last_error(lib)}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
