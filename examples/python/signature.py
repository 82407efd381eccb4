#!/usr/bin/env python3
"""signature.py: a signature with sign_call through the package orveka_signpad: the amount
shown on the pad, the encrypted sign data and the pad's serial kept, the 128x64 BMP written for
the receipt.

    python3 signature.py PORT AMOUNT FILE.bmp

Exit status: 0 once the sign data came and the picture is written, 1 for a failure or a
picture that could not be written (the library's reason on stderr). The package is bindings/python (pip install it, or run this from
the source tree); the library is libOrvekaSignPad.so.0 (OrvekaSignPad.dll on Windows), or the
file named by $ORVEKA_SIGNPAD_LIBRARY. The pad is configured once beforehand (see the README).
"""
import pathlib
import sys

try:
    import orveka_signpad as pad
except ImportError:  # not installed: the package of the source tree this example is part of
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bindings" / "python"))
    import orveka_signpad as pad

def main():
    port, amount, picture = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    # Blocks while the customer signs; another thread may end it with pad.cancel().
    try:
        signature = pad.sign_call(port, amount, picture)
    except pad.OrvekaError as error:  # its text has the result and the library's reason
        print(f"signature failed: {pad.result_name(error.code)}: {error}", file=sys.stderr)
        return 1
    data = signature.sign_data
    print(f"pad {signature.serial}: {len(data)} bytes of sign data")
    print("sign data:", data[:16].hex(" ").upper(), "..." if len(data) > 16 else "")
    # The picture is written unless the library's line says why not.
    problem = pad.last_error()
    if problem:
        print(f"no picture in {picture}: {problem}", file=sys.stderr)
        return 1
    print(f"picture in {picture}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
