"""python -m orveka_signpad: the pad from a shell, through this package.

    python -m orveka_signpad ports
    python -m orveka_signpad sign PORT AMOUNT FILE.bmp [--timeout SECONDS]
    python -m orveka_signpad keypad PORT [--password] [--timeout SECONDS]

Exit status: 0 done, 1 the call failed (the library's reason on stderr), 2 a usage error or an
argument the package refuses, 3 cancelled (nobody acted within the timeout), 130 Ctrl-C."""
import argparse
import os
import pathlib
import sys
from typing import Callable, Dict, Optional, Sequence

from . import _calls, errors
from ._library import LibraryNotFound

EXIT_FAILED, EXIT_USAGE, EXIT_CANCELLED, EXIT_INTERRUPTED = 1, 2, 3, 130


def _port_settings() -> Dict[str, str]:
    """The COM<n> settings and the devices they name (the library's settings folder on POSIX,
    the serial ports Windows lists in SERIALCOMM)."""
    if sys.platform == "win32":
        import winreg  # pylint: disable=import-outside-toplevel
        found: Dict[str, str] = {}
        try:
            key = winreg.OpenKey(winreg.HKEY_LOCAL_MACHINE, r"HARDWARE\DEVICEMAP\SERIALCOMM")
        except OSError:
            return found
        with key:
            index = 0
            while True:
                try:
                    device, name, _kind = winreg.EnumValue(key, index)
                except OSError:
                    return found
                found[str(name)] = str(device)
                index += 1
    root = os.environ.get("ORVEKA_CONFIG_DIR")
    if not root:
        config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.path.expanduser("~"),
                                                                    ".config")
        root = os.path.join(config, "orveka")
    folder = pathlib.Path(root) / "Software" / "ORVEKA"
    names = sorted((p for p in folder.glob("COM*") if p.name[3:].isdigit()),
                   key=lambda p: int(p.name[3:])) if folder.is_dir() else []
    return {p.name: p.read_bytes().split(b"\0")[0].decode("utf-8", "replace") for p in names}


def _ports(_arguments: argparse.Namespace) -> int:
    listing: Optional[Callable[[], object]] = getattr(_calls, "list_ports", None)
    if listing is not None:  # the library's own listing, where the package has it
        items = listing()
        for item in items if isinstance(items, list) else [items]:
            print(item)
        return 0
    settings = _port_settings()
    print(f"port settings: {len(settings)}")
    for name, device in settings.items():
        print(f"  {name} = {device}")
    return 0


def _sign(arguments: argparse.Namespace) -> int:
    signature = _calls.sign_call(arguments.port, arguments.amount, arguments.file,
                                 arguments.speed, timeout=arguments.timeout)
    print(f"pad {signature.serial}: {len(signature.sign_data)} bytes of sign data, "
          f"picture in {arguments.file}")
    problem = _calls.last_error()
    if problem:  # the sign data came, but the picture may not be written
        print(f"warning: {problem}", file=sys.stderr)
    return 0


def _keypad(arguments: argparse.Namespace) -> int:
    call = _calls.keypadpin_call if arguments.password else _calls.keypad_call
    print(call(arguments.port, arguments.speed, timeout=arguments.timeout))
    return 0


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="python -m orveka_signpad",
                                     description="The payment pad through orveka_signpad.")
    parser.add_argument("--library", metavar="FILE",
                        help="the library file (else $ORVEKA_SIGNPAD_LIBRARY, else the "
                             "installed one)")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    ports = commands.add_parser("ports", help="the port settings (COM<n> and their devices)")
    ports.set_defaults(run=_ports)

    def call_options(command: argparse.ArgumentParser) -> None:
        command.add_argument("port", type=int, help="the COM port number (1-255)")
        command.add_argument("--speed", type=int, default=_calls.DEFAULT_SPEED,
                             choices=_calls.SPEEDS, help="line speed (default %(default)s)")
        command.add_argument("--timeout", type=float, metavar="SECONDS",
                             help="seconds the customer has to act (default: no limit)")

    sign = commands.add_parser("sign", help="a signature, saved as a 128x64 BMP")
    call_options(sign)
    sign.add_argument("amount", help="the amount shown on the pad")
    sign.add_argument("file", help="the BMP file to write")
    sign.set_defaults(run=_sign)

    keypad = commands.add_parser("keypad", help="a customer number from the keypad")
    call_options(keypad)
    keypad.add_argument("--password", action="store_true",
                        help="a password (masked) in place of a customer number")
    keypad.set_defaults(run=_keypad)
    return parser


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = _parser()
    arguments = parser.parse_args(argv)
    run: Callable[[argparse.Namespace], int] = arguments.run
    try:
        if arguments.library:
            _calls.use_library(arguments.library)
        return run(arguments)
    except (TypeError, ValueError) as error:
        parser.error(str(error))
    except LibraryNotFound as error:
        print(f"error: {error}", file=sys.stderr)
        return EXIT_FAILED
    except errors.Cancelled as error:
        print(f"cancelled: {error}", file=sys.stderr)
        return EXIT_CANCELLED
    except errors.OrvekaError as error:
        print(f"error: {error}", file=sys.stderr)
        return EXIT_FAILED
    except KeyboardInterrupt:
        print("interrupted: the call was cancelled", file=sys.stderr)
        return EXIT_INTERRUPTED
    return EXIT_FAILED


if __name__ == "__main__":
    sys.exit(main())
