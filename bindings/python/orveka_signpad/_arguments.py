"""Checks of every argument before the library is called: a wrong type raises TypeError, a
wrong value ValueError, and nothing reaches the library or the pad. The library refuses most of
these itself, but with a result code (an amount of letters comes back as NoAnswer, a speed it
does not know becomes 38400), which a Python caller cannot tell from the pad's own answer."""
import os
import re
import sys
from typing import Union

ENCODING = "cp949"

Text = Union[str, bytes]
Amount = Union[int, str]
FilePath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

MODELS = ("PDX-5000", "PDX-5020", "PDX-IMG")
SPEEDS = (9600, 19200, 38400)
FIRST_PORT, LAST_PORT = 1, 255
MAX_AMOUNT_LENGTH = 10

_DIGITS = re.compile(r"[0-9]{1,10}")


def _type_name(value: object) -> str:
    return type(value).__name__


def integer(name: str, value: object) -> int:
    # bool is an int to Python, but True is never meant as a port or a speed.
    if not isinstance(value, int) or isinstance(value, bool):
        raise TypeError(f"{name} must be an int, not {_type_name(value)}")
    return value


def port(value: object) -> int:
    number = integer("port", value)
    if not FIRST_PORT <= number <= LAST_PORT:
        raise ValueError(f"port must be a COM port number from {FIRST_PORT} to {LAST_PORT}, "
                         f"not {number}")
    return number


def speed(value: object) -> int:
    number = integer("speed", value)
    if number not in SPEEDS:
        raise ValueError(f"speed must be one of {', '.join(map(str, SPEEDS))}, not {number}")
    return number


def text(name: str, value: object) -> bytes:
    """str (encoded as code page 949) or bytes, without a NUL: the library would stop there."""
    if isinstance(value, str):
        try:
            data = value.encode(ENCODING)
        except UnicodeEncodeError as error:
            raise ValueError(f"{name} has a character code page 949 cannot carry: "
                             f"{value[error.start:error.end]!r}") from None
    elif isinstance(value, (bytes, bytearray, memoryview)):
        data = bytes(value)
    else:
        raise TypeError(f"{name} must be str or bytes, not {_type_name(value)}")
    if b"\0" in data:
        raise ValueError(f"{name} must not hold a NUL character")
    return data


def area(name: str, value: object, size: int) -> bytes:
    """A field the library copies as exactly `size` bytes (a NUL in it is data)."""
    if isinstance(value, str):
        data = text(name, value)
    elif isinstance(value, (bytes, bytearray, memoryview)):
        data = bytes(value)
    else:
        raise TypeError(f"{name} must be str or bytes, not {_type_name(value)}")
    if len(data) != size:
        raise ValueError(f"{name} is a fixed-size area of {size} bytes, not {len(data)}")
    return data


def card_amount(value: object) -> bytes:
    """The amount of a card or e-money call: an int from 0, or a text of 1 to 10 digits."""
    if isinstance(value, int) and not isinstance(value, bool):
        if not 0 <= value < 10 ** MAX_AMOUNT_LENGTH:
            raise ValueError(f"amount must be from 0 to {10 ** MAX_AMOUNT_LENGTH - 1}, "
                             f"not {value}")
        return str(value).encode("ascii")
    if not isinstance(value, str):
        raise TypeError(f"amount must be an int or a str of digits, not {_type_name(value)}")
    if not _DIGITS.fullmatch(value):
        raise ValueError(f"amount must be 1 to {MAX_AMOUNT_LENGTH} digits (0-9), not {value!r}")
    return value.encode("ascii")


def sign_amount(value: object) -> bytes:
    """The amount a signature shows: an int from 0, or any text of at most 10 bytes in code
    page 949 (the pad's amount line has room for no more)."""
    if isinstance(value, int) and not isinstance(value, bool):
        return card_amount(value)
    data = text("amount", value)
    if len(data) > MAX_AMOUNT_LENGTH:
        raise ValueError(f"amount shows at most {MAX_AMOUNT_LENGTH} bytes, {value!r} has "
                         f"{len(data)}")
    return data


def model(value: object) -> bytes:
    """A pad model the library knows, as its 10-byte NUL-padded record."""
    data = text("model", value)
    name = data.decode(ENCODING, "replace")
    if name not in MODELS:
        raise ValueError(f"model must be one of {', '.join(MODELS)}, not {name!r}")
    return data.ljust(10, b"\0")


def file_path(name: str, value: object) -> bytes:
    """A file name, as the file system encodes it."""
    if not isinstance(value, (str, bytes, os.PathLike)):
        raise TypeError(f"{name} must be a path (str, bytes or os.PathLike), "
                        f"not {_type_name(value)}")
    if sys.platform == "win32":
        # The DLL opens files through the ANSI functions: the system's code page.
        path = os.fspath(value)
        data = path.encode("mbcs") if isinstance(path, str) else path
    else:
        data = os.fsencode(value)
    if not data:
        raise ValueError(f"{name} must not be empty")
    if b"\0" in data:
        raise ValueError(f"{name} must not hold a NUL character")
    return data


def seconds(name: str, value: object) -> float:
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError(f"{name} must be a number of seconds, not {_type_name(value)}")
    if not 0 <= value <= 2_000_000:  # what fits the library's int of milliseconds
        raise ValueError(f"{name} must be from 0 (no limit) to 2000000 seconds, not {value}")
    return float(value)
