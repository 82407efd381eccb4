"""Finding and loading the shared library, with the prototype of every export."""
import ctypes
import ctypes.util
import os
import sys

from ctypes import c_char_p, c_int, c_uint, c_void_p

ENVIRONMENT_VARIABLE = "ORVEKA_SIGNPAD_LIBRARY"

_TEXT = c_char_p   # NUL-terminated code page 949 text in
_OUT = c_void_p    # a buffer the wrapper made for the library to fill

# name: (result type, argument types), as OrvekaSignPad.h declares them.
_EB_REQUEST = (c_int, [c_int, c_int, _TEXT, _OUT])
_EB_REPLY = (c_int, [c_int, c_int, _TEXT])
PROTOTYPES = {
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


def _default_name():
    if sys.platform == "win32":
        return "OrvekaSignPad.dll"
    return ctypes.util.find_library("OrvekaSignPad") or "libOrvekaSignPad.so.0"


def load(path=None):
    """The library at `path`, else at $ORVEKA_SIGNPAD_LIBRARY, else the installed one."""
    path = path or os.environ.get(ENVIRONMENT_VARIABLE) or _default_name()
    # The 32-bit Windows DLL uses __stdcall; everywhere else the C convention.
    if sys.platform == "win32" and ctypes.sizeof(ctypes.c_void_p) == 4:
        library = ctypes.WinDLL(path)
    else:
        library = ctypes.CDLL(path)
    for name, (result, arguments) in PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


def last_error(library):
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


# The formats of orveka_last_signature, by the names the package gives them.
SIGNATURE_FORMATS = {"bmp": 1, "png": 2, "svg": 3, "points": 4}


def last_signature(library, name):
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
