"""Finding and loading the shared library, with the prototype of every export."""
import ctypes
import ctypes.util
import os
import sys
from typing import Any, Dict, List, Optional, Sequence, Tuple, Union

from ctypes import c_char_p, c_int, c_uint, c_void_p

ENVIRONMENT_VARIABLE = "ORVEKA_SIGNPAD_LIBRARY"

_TEXT = c_char_p   # NUL-terminated code page 949 text in
_OUT = c_void_p    # a buffer the wrapper made for the library to fill

Prototype = Tuple[Any, List[Any]]
# name: (result type, argument types), as OrvekaSignPad.h declares them.
_EB_REQUEST: Prototype = (c_int, [c_int, c_int, _TEXT, _OUT])
_EB_REPLY: Prototype = (c_int, [c_int, c_int, _TEXT])
PROTOTYPES: Dict[str, Prototype] = {
    "sign_call": (c_int, [c_int, c_int, _TEXT, _OUT, _OUT, _OUT, _TEXT]),
    "sign_callA": (c_int, [c_int, c_int, _TEXT, _OUT, _OUT, _OUT, _TEXT]),
    "SignTest": (c_int, [c_int, _TEXT]),
    "set_signpad": (c_int, [_TEXT]),
    "set_signpadA": (c_int, [_TEXT]),
    "keypad_call": (c_int, [c_uint, c_uint, _OUT]),
    "keypad_callA": (c_int, [c_uint, c_uint, _OUT]),
    "pin_call": (c_int, [_TEXT, c_uint, c_uint, _OUT]),
    "pin_callA": (c_int, [_TEXT, c_uint, c_uint, _OUT]),
    "keypadpin_call": (c_int, [c_uint, c_uint, _OUT]),
    "keypadpin_callA": (c_int, [c_uint, c_uint, _OUT]),
    "rf_call": (c_int, [c_uint, c_uint, _TEXT, _OUT, _OUT]),
    "rf_callA": (c_int, [c_uint, c_uint, _TEXT, _OUT, _OUT]),
    "qrcode_call": (c_int, [c_uint, c_uint, _TEXT, _TEXT]),
    "EbTermInstal": _EB_REQUEST,
    "ResEbTermInstal": _EB_REPLY,
    "EbIssuerInfoBody": _EB_REQUEST,
    "ResEbIssuerInfoBody": _EB_REPLY,
    "EbIssuerLimit": _EB_REQUEST,
    "ResEbIssuerLimit": _EB_REPLY,
    "EbIssuerCharg": _EB_REQUEST,
    "ResEbIssuerCharg": _EB_REPLY,
    "EbTransCan2": (c_int, [c_int, c_int, _TEXT, _TEXT]),
    "ResEbTransCon": (c_int, [c_int, c_int, _TEXT, _TEXT]),
    "EbBeforeTransApp": (c_int, [c_int, c_int, _OUT, _OUT]),
    "EbTransApp": (c_int, [c_int, c_int, _TEXT, _TEXT, _TEXT, _TEXT, _TEXT, _TEXT, _OUT]),
    "EbChargContact": (c_int, [c_int, c_int, _TEXT, _TEXT, _TEXT, _TEXT, _OUT]),
    "EbTransCan": (c_int, [c_int, c_int, _TEXT, _TEXT, _OUT]),
    "EbAmtBfCheck": (c_int, [c_int, c_int, _OUT]),
    "CashIC": (c_int, [c_int, c_int] + [_TEXT] * 11 + [_OUT]),
    "orveka_cancel": (c_int, []),
    "orveka_version": (c_char_p, []),
}

Path = Union[str, "os.PathLike[str]"]


class LibraryNotFound(OSError):
    """The library could not be loaded from any place it was looked for. `places` lists each
    place with the reason it failed there."""

    def __init__(self, places: Sequence[Tuple[str, str]]) -> None:
        self.places = list(places)
        lines = [f"  - {place}: {reason}" for place, reason in self.places]
        super().__init__(
            "the OrvekaSignPad library was not found; looked for it in:\n" + "\n".join(lines)
            + f"\nInstall it (the liborveka-signpad0 package, or `cmake --install`), set "
            f"${ENVIRONMENT_VARIABLE} to its file, or call orveka_signpad.use_library(path).")


def _file_name() -> str:
    return "OrvekaSignPad.dll" if sys.platform == "win32" else "libOrvekaSignPad.so.0"


def _loader_search() -> str:
    """Where the system's loader looks for a bare file name, in words."""
    if sys.platform == "win32":
        return "the folder of python.exe, the system folders and PATH"
    path = os.environ.get("LD_LIBRARY_PATH")
    where = f"LD_LIBRARY_PATH={path}, " if path else "LD_LIBRARY_PATH (not set), "
    return where + "the ld.so cache, /lib and /usr/lib"


def candidates(path: Optional[Path] = None) -> List[Tuple[str, str]]:
    """The places to try, in order, each as (what is handed to the loader, how to name it)."""
    if path is not None:
        return [(os.fspath(path), "the path given to use_library")]
    named = os.environ.get(ENVIRONMENT_VARIABLE)
    if named:
        return [(named, f"${ENVIRONMENT_VARIABLE}")]
    places = [(_file_name(), f"{_file_name()} through the system's loader ({_loader_search()})")]
    if sys.platform != "win32":
        # cmake's default prefix, which a fresh `cmake --install` fills before ldconfig knows it.
        places.append(("/usr/local/lib/" + _file_name(), "the default cmake --install prefix"))
        found = ctypes.util.find_library("OrvekaSignPad")
        if found and found != _file_name():
            places.append((found, "ctypes.util.find_library"))
    return places


def _open(file: str) -> ctypes.CDLL:
    # The 32-bit Windows DLL uses __stdcall; everywhere else the C convention.
    if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4:
        library: ctypes.CDLL = getattr(ctypes, "WinDLL")(file)
        return library
    return ctypes.CDLL(file)


def load(path: Optional[Path] = None) -> ctypes.CDLL:
    """The library at `path`, else at $ORVEKA_SIGNPAD_LIBRARY, else the installed one. Raises
    LibraryNotFound (an OSError) naming every place tried."""
    tried: List[Tuple[str, str]] = []
    named = os.environ.get(ENVIRONMENT_VARIABLE) if path is None else None
    if path is None and not named:
        tried.append((f"${ENVIRONMENT_VARIABLE}", "not set"))
    for file, place in candidates(path):
        try:
            library = _open(file)
        except OSError as error:
            tried.append((place if file in place else f"{file} ({place})", str(error)))
            continue
        missing = [name for name in PROTOTYPES if not hasattr(library, name)]
        if missing:
            tried.append((f"{file} ({place})",
                          f"not this library, or too old: no {', '.join(missing[:3])}"))
            continue
        for name, (result, arguments) in PROTOTYPES.items():
            function = getattr(library, name)
            function.restype = result
            function.argtypes = arguments
        return library
    raise LibraryNotFound(tried)


def last_error(library: ctypes.CDLL) -> Optional[str]:
    """The library's line about the latest failure on this thread (orveka_last_error, library
    0.2 and up): one English UTF-8 line; None when it says nothing or the library has no such
    export."""
    if not hasattr(library, "orveka_last_error"):
        return None
    function = library.orveka_last_error
    function.restype = c_int
    function.argtypes = [c_void_p, c_int]
    size = function(None, 0)
    if size <= 0:
        return None
    buffer = ctypes.create_string_buffer(size + 1)
    function(buffer, size + 1)
    return buffer.value.decode("utf-8", "replace")


def last_reason(library: ctypes.CDLL) -> Optional[str]:
    """The name of the reason of this thread's last call (orveka_last_reason, library 0.4 and up):
    "BUSY", "CANCELLED_BY_CALLER" ...; None where the library has no such export."""
    if not hasattr(library, "orveka_last_reason") or not hasattr(library, "orveka_reason_name"):
        return None
    library.orveka_last_reason.restype = c_int
    library.orveka_last_reason.argtypes = []
    library.orveka_reason_name.restype = c_char_p
    library.orveka_reason_name.argtypes = [c_int]
    name: bytes = library.orveka_reason_name(library.orveka_last_reason())
    return name.decode("ascii")


# The formats of orveka_last_signature, by the names the package gives them.
SIGNATURE_FORMATS: Dict[str, int] = {"bmp": 1, "png": 2, "svg": 3, "points": 4, "evidence": 5}


def last_signature(library: ctypes.CDLL, name: str) -> Optional[bytes]:
    """The last signature captured on this thread in one format (orveka_last_signature, 0.3 and
    up) as bytes; None when there is none or the library has no such export."""
    if not hasattr(library, "orveka_last_signature"):
        return None
    function = library.orveka_last_signature
    function.restype = c_int
    function.argtypes = [c_int, c_void_p, c_int]
    code = SIGNATURE_FORMATS[name]
    size = function(code, None, 0)
    if size < 0:
        return None
    buffer = ctypes.create_string_buffer(size)
    if function(code, buffer, size) != size:
        return None
    return buffer.raw


# The digest sizes orveka_bind_document takes, by algorithm.
DIGEST_SIZES: Dict[str, int] = {"sha256": 32, "sha512": 64}


def bind_document(library: ctypes.CDLL, algorithm: str, digest: bytes) -> Optional[int]:
    """orveka_bind_document (0.4 and up) on this thread: its result, or None when the library
    has no such export."""
    if not hasattr(library, "orveka_bind_document"):
        return None
    function = library.orveka_bind_document
    function.restype = c_int
    function.argtypes = [c_char_p, c_char_p, c_int]
    result: int = function(algorithm.encode("ascii"), digest, len(digest))
    return result


def list_ports(library: ctypes.CDLL) -> Optional[str]:
    """The JSON text of orveka_list_ports (0.3 and up); None when the library has no such
    export."""
    if not hasattr(library, "orveka_list_ports"):
        return None
    function = library.orveka_list_ports
    function.restype = c_int
    function.argtypes = [c_void_p, c_int]
    # Ports come and go between asking for the length and copying the text: ask again then.
    size = function(None, 0)
    for _ in range(4):
        if size < 0:
            return None
        buffer = ctypes.create_string_buffer(size + 256)
        got = function(buffer, len(buffer))
        if 0 <= got < len(buffer):
            return buffer.value.decode("utf-8")
        size = got
    return None


def result_name(library: ctypes.CDLL, code: int) -> Optional[str]:
    """orveka_result_name (0.3 and up): "ORVEKA_PORT_FAILED", ..., "unknown result"; None when
    the library has no such export."""
    if not hasattr(library, "orveka_result_name"):
        return None
    function = library.orveka_result_name
    function.restype = c_char_p
    function.argtypes = [c_int]
    name: bytes = function(code)
    return name.decode("ascii")
