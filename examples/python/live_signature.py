#!/usr/bin/env python3
"""live_signature.py: a signature with sign_call while on_event= draws the pen's strokes as they
come, as text in the terminal, then the signature saved as PNG and SVG (Signature.png, .svg).

    python3 live_signature.py PORT AMOUNT NAME      (writes NAME.bmp, NAME.png and NAME.svg)

Exit status: 0 once the signature is saved, 1 for a failure (the library's reason on stderr).
The customer has 60 seconds to sign (wait_limit=). Needs library 0.3 or later; the package is
bindings/python (pip install it, or run this from the source tree); the pad is configured once
beforehand (see the README).
"""
import pathlib
import sys

try:
    import orveka_signpad as pad
except ImportError:  # not installed: the package of the source tree this example is part of
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bindings" / "python"))
    import orveka_signpad as pad

COLUMNS, LINES = 64, 16  # one character for 2x4 pixels of the pad's 128x64 space


class Drawing:
    """The strokes so far. Called on a thread of the library's, one event at a time: it keeps to
    quick work (an exception in it is printed and goes no further)."""

    def __init__(self):
        self.cells, self.strokes, self.last = [], 0, None
        self.clear()

    def clear(self):
        self.cells = [[" "] * COLUMNS for _ in range(LINES)]
        self.strokes, self.last = 0, None

    def line(self, x, y):
        """Inks the cells from the stroke's last point to (x, y), as the pen went."""
        from_x, from_y = self.last or (x, y)
        steps = max(abs(x - from_x), abs(y - from_y), 1)
        for i in range(steps + 1):
            at_x = from_x + (x - from_x) * i // steps
            at_y = from_y + (y - from_y) * i // steps
            self.cells[at_y // 4][at_x // 2] = "#"
        self.last = (x, y)

    def __call__(self, event):
        if event.kind == pad.EventKind.REQUEST_TAKEN:
            print("the pad shows the amount: the customer may sign", flush=True)
        elif event.kind == pad.EventKind.PEN and 0 <= event.x < 128 and 0 <= event.y < 64:
            self.line(event.x, event.y)
        elif event.kind == pad.EventKind.PEN_UP:  # a stroke ended: the drawing so far
            self.strokes, self.last = self.strokes + 1, None
            print(f"stroke {self.strokes} at {event.ms} ms")
            print("\n".join("|" + "".join(line) + "|" for line in self.cells), flush=True)
        elif event.kind == pad.EventKind.SIGN_RESTARTED:  # the strokes so far are void
            self.clear()
            print("the customer starts again")


def main():
    port, amount, name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    drawing = Drawing()
    try:
        signature = pad.sign_call(port, amount, name + ".bmp", on_event=drawing, wait_limit=60)
    except pad.OrvekaError as error:  # its text has the result and the library's reason
        print(f"signature failed: {error}", file=sys.stderr)
        return 1
    print(f"pad {signature.serial}: {len(signature.sign_data)} bytes of sign data, "
          f"{drawing.strokes} strokes")
    if signature.png is None or signature.svg is None:
        print("the library kept no picture of this signature", file=sys.stderr)
        return 1
    pathlib.Path(name + ".png").write_bytes(signature.png)
    pathlib.Path(name + ".svg").write_text(signature.svg, encoding="utf-8")
    print(f"saved {name}.png and {name}.svg")
    return 0


if __name__ == "__main__":
    sys.exit(main())
