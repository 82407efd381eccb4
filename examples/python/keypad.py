#!/usr/bin/env python3
"""keypad.py: the customer's number from the pad's keypad (keypad_call) through the package
orveka_signpad, with a time limit that cancels the call from another thread (orveka_cancel).

    python3 keypad.py PORT [SECONDS]

Exit status: 0 with the number on stdout, 3 when nobody answered in time, 1 for a failure (the
library's reason on stderr). The package is bindings/python (pip install it, or run this from
the source tree); the library is libOrvekaSignPad.so.0 (OrvekaSignPad.dll on Windows), or the
file named by $ORVEKA_SIGNPAD_LIBRARY.
"""
import pathlib
import sys
import threading

try:
    import orveka_signpad as pad
except ImportError:  # not installed: the package of the source tree this example is part of
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bindings" / "python"))
    import orveka_signpad as pad


def main():
    port = int(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60

    # Past the time limit, end the call as the operator's Esc would. The call lets go of the
    # GIL while it waits, so this thread runs meanwhile.
    done = threading.Event()

    def watchdog():
        if not done.wait(seconds):
            while not done.is_set() and not pad.cancel():
                done.wait(0.05)  # the window is not open yet

    threading.Thread(target=watchdog, daemon=True).start()
    try:
        number = pad.keypad_call(port)
    except pad.Cancelled:
        print(f"no entry within {seconds:g} s", file=sys.stderr)
        return 3
    except pad.OrvekaError as error:  # its text has the result and the library's reason
        print(f"keypad failed: {pad.result_name(error.code)}: {error}", file=sys.stderr)
        return 1
    finally:
        done.set()
    print(number)
    return 0


if __name__ == "__main__":
    sys.exit(main())
