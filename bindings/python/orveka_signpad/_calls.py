"""One function per export of OrvekaSignPad.h. Each makes the buffers the export fills, at the
sizes the header gives, converts str to and from code page 949 (bytes pass unchanged), and
turns a negative result into an exception of orveka_signpad.errors. Calls block until the pad,
the customer or the operator ends them; cancel() may be called from any other thread meanwhile
(ctypes lets go of the GIL during a call)."""
import ctypes
import functools
import json
import threading
from collections import namedtuple

from . import _events, _library
from .errors import error_for

ENCODING = "cp949"
DEFAULT_SPEED = 38400

Point = namedtuple("Point", "x y time")
Point.__doc__ = "A pen point in the pad's 128x64 space; time in ms since the signature began."


class Signature(namedtuple("Signature", "sign_data serial trailer")):
    """sign_call's outcome: the encrypted sign data, the pad's serial, the trailer; and the
    signature as data (libraries from 0.3, else None): .bmp (the BMP file's bytes), .png
    (bytes), .svg (str, one path per stroke) and .points (a list of strokes, each a list of
    Point)."""

    def __new__(cls, sign_data, serial, trailer, bmp=None, png=None, svg=None, points=None):
        self = super().__new__(cls, sign_data, serial, trailer)
        self.bmp, self.png, self.svg, self.points = bmp, png, svg, points
        return self
RfCard = namedtuple("RfCard", "extra card_data")
RfCard.__doc__ = "rf_call's outcome: the extra byte (an int) and the card data (up to 40 bytes)."
BeforeTransApp = namedtuple("BeforeTransApp", "type answer")

_loaded = None
_loading = threading.Lock()


def use_library(path):
    """Loads the library from `path` for every later call (else $ORVEKA_SIGNPAD_LIBRARY, else
    the installed libOrvekaSignPad.so.0 / OrvekaSignPad.dll, on first use)."""
    global _loaded
    with _loading:
        _loaded = _library.load(path)
    return _loaded


def _lib():
    global _loaded
    if _loaded is None:
        with _loading:
            if _loaded is None:
                _loaded = _library.load()
    return _loaded


def last_error():
    """What the library says about the latest failure on this thread, or None (libraries
    before 0.2 say nothing)."""
    return _library.last_error(_lib())


def _check(function, result):
    if result < 0:
        raise error_for(function, result, last_error())
    return result


def _call(function, *arguments):
    return _check(function, getattr(_lib(), function)(*arguments))


def _text_in(value, size=0):
    """A NUL-terminated input of at least `size` bytes (NUL-padded), so that the library never
    reads past it even where it reads a fixed number of bytes."""
    data = value.encode(ENCODING) if isinstance(value, str) else bytes(value)
    return ctypes.create_string_buffer(data, max(len(data) + 1, size))


def _fixed_area(name, value, size):
    """An e-money field the library copies as exactly `size` bytes: refused here unless it has
    that many, as the library would read past a shorter one (a NUL ends nothing in it)."""
    data = value.encode(ENCODING) if isinstance(value, str) else bytes(value)
    if len(data) != size:
        raise ValueError(f"{name} is a fixed-size area of {size} bytes, not {len(data)}")
    return ctypes.create_string_buffer(data, size)


def _out(size):
    return ctypes.create_string_buffer(size)


def _until_nul(buffer):
    data = buffer.raw
    end = data.find(b"\0")
    return data if end < 0 else data[:end]


def _text_out(buffer):
    return _until_nul(buffer).decode(ENCODING, "replace")


# ---- Signature ---------------------------------------------------------------------------------

def last_signature(format="png"):
    """The last signature captured on this thread as data, until the thread's next call:
    "bmp" or "png" bytes, "svg" str, or "points" (a list of strokes, each a list of Point).
    None when there is none (or the library is older than 0.3)."""
    data = _library.last_signature(_lib(), format)
    if data is None or format in ("bmp", "png"):
        return data
    text = data.decode("utf-8")
    if format == "svg":
        return text
    return [[Point(p["x"], p["y"], p["time"]) for p in stroke["points"]]
            for stroke in json.loads(text)["strokes"]]


def _sign(function, port, amount, bmp_file, speed):
    serial, data, trailer = _out(16), _out(1536), _out(32)
    length = _call(function, port, speed, _text_in(amount), serial, data, trailer,
                   _text_in(bmp_file))
    # Read at once, on the calling thread: the next call clears it.
    return Signature(data.raw[:length], serial.raw.decode(ENCODING, "replace").rstrip("\0"),
                     trailer.raw, last_signature("bmp"), last_signature("png"),
                     last_signature("svg"), last_signature("points"))


def sign_call(port, amount, bmp_file, speed=DEFAULT_SPEED):
    """Captures a signature and writes it as a 128x64 BMP file. Returns a Signature."""
    return _sign("sign_call", port, amount, bmp_file, speed)


def sign_call_a(port, amount, bmp_file, speed=DEFAULT_SPEED):
    """sign_callA: as sign_call."""
    return _sign("sign_callA", port, amount, bmp_file, speed)


def sign_test(port, model):
    """SignTest: stores the model, captures a test signature into outfile.bmp (in the current
    folder) and stores the pad's serial. Returns the sign data length."""
    return _call("SignTest", port, _text_in(model, 10))


# ---- Settings ----------------------------------------------------------------------------------

def _model_record(model):
    record = model.encode(ENCODING) if isinstance(model, str) else bytes(model)
    if len(record) > 10:
        raise ValueError("a model record has 10 bytes at most")
    return _text_in(record, 10)


def set_signpad(model):
    """Stores the attached pad model ("PDX-5000", "PDX-5020", "PDX-IMG"). Needs no pad."""
    _call("set_signpad", _model_record(model))


def set_signpad_a(model):
    """set_signpadA: as set_signpad."""
    _call("set_signpadA", _model_record(model))


# ---- Keypad entry ------------------------------------------------------------------------------

def _entry(function, port, speed):
    result = _out(40)
    _call(function, port, speed, result)
    return _text_out(result)


def keypad_call(port, speed=DEFAULT_SPEED):
    """The customer number keyed on the pad or typed on the PC, as str."""
    return _entry("keypad_call", port, speed)


def keypad_call_a(port, speed=DEFAULT_SPEED):
    return _entry("keypad_callA", port, speed)


def keypadpin_call(port, speed=DEFAULT_SPEED):
    """The password keyed on the pad or typed (masked) on the PC, as str."""
    return _entry("keypadpin_call", port, speed)


def keypadpin_call_a(port, speed=DEFAULT_SPEED):
    return _entry("keypadpin_callA", port, speed)


def _pin(function, request_text, port, speed):
    field = _out(16)
    _call(function, _text_in(request_text), port, speed, field)
    return field.raw


def pin_call(request_text, port, speed=DEFAULT_SPEED):
    """The pad's 16-byte PIN field (bytes): the PIN as the pad sends it."""
    return _pin("pin_call", request_text, port, speed)


def pin_call_a(request_text, port, speed=DEFAULT_SPEED):
    return _pin("pin_callA", request_text, port, speed)


# ---- Card reading and display ------------------------------------------------------------------

def _rf(function, port, amount, speed):
    extra, data = _out(1), _out(40)
    _call(function, port, speed, _text_in(amount), extra, data)
    return RfCard(extra.raw[0], _until_nul(data))


def rf_call(port, amount, speed=DEFAULT_SPEED):
    """Reads an RF card with the amount shown on the pad. Returns an RfCard."""
    return _rf("rf_call", port, amount, speed)


def rf_call_a(port, amount, speed=DEFAULT_SPEED):
    return _rf("rf_callA", port, amount, speed)


def qrcode_call(port, prefix, path, speed=DEFAULT_SPEED):
    """Sends a 128x64 one-bit BMP file for the pad to show; `prefix` gives the two bytes sent
    before it."""
    _call("qrcode_call", port, speed, _text_in(prefix, 4), _text_in(path))


# ---- E-money requests (no window) --------------------------------------------------------------
# The 400-byte answers come back as bytes up to their first NUL.

def _eb_request(function, port, value, size, speed):
    answer = _out(400)
    _call(function, port, speed, _text_in(value, size), answer)
    return _until_nul(answer)


def eb_term_instal(port, selector, speed=DEFAULT_SPEED):
    return _eb_request("EbTermInstal", port, selector, 1, speed)


def eb_issuer_info_body(port, selector, speed=DEFAULT_SPEED):
    return _eb_request("EbIssuerInfoBody", port, selector, 1, speed)


def eb_issuer_limit(port, field, speed=DEFAULT_SPEED):
    return _eb_request("EbIssuerLimit", port, field, 2, speed)


def eb_issuer_charg(port, field, speed=DEFAULT_SPEED):
    return _eb_request("EbIssuerCharg", port, field, 2, speed)


def res_eb_term_instal(port, text, speed=DEFAULT_SPEED):
    _call("ResEbTermInstal", port, speed, _text_in(text))


def res_eb_issuer_info_body(port, text, speed=DEFAULT_SPEED):
    _call("ResEbIssuerInfoBody", port, speed, _text_in(text))


def res_eb_issuer_limit(port, text, speed=DEFAULT_SPEED):
    _call("ResEbIssuerLimit", port, speed, _text_in(text))


def res_eb_issuer_charg(port, text, speed=DEFAULT_SPEED):
    _call("ResEbIssuerCharg", port, speed, _text_in(text))


def eb_trans_can2(port, text, display_line, speed=DEFAULT_SPEED):
    _call("EbTransCan2", port, speed, _text_in(text), _text_in(display_line, 16))


def res_eb_trans_con(port, type_, text, speed=DEFAULT_SPEED):
    """`type_` is "00" or "01"."""
    _call("ResEbTransCon", port, speed, _text_in(type_, 2), _text_in(text))


def eb_before_trans_app(port, speed=DEFAULT_SPEED):
    kind, answer = _out(2), _out(400)
    _call("EbBeforeTransApp", port, speed, kind, answer)
    return BeforeTransApp(kind.raw.decode(ENCODING, "replace"), _until_nul(answer))


# ---- E-money card transactions (window) --------------------------------------------------------
# The answers come back as bytes of their full fixed size. field3, field20, field1, field10 and
# field14 are fixed-size areas (str or bytes of exactly 3, 20, 1, 10 and 14 bytes): another
# size raises ValueError before anything is called.

def eb_trans_app(port, field3, field20, field1, amount, field10, field14, speed=DEFAULT_SPEED):
    """Payment: 345 bytes of answer. field3, field20, field1, field10 and field14 have exactly
    3, 20, 1, 10 and 14 bytes (else ValueError)."""
    areas = (_fixed_area("field3", field3, 3), _fixed_area("field20", field20, 20),
             _fixed_area("field1", field1, 1))
    tail = (_fixed_area("field10", field10, 10), _fixed_area("field14", field14, 14))
    answer = _out(345)
    _call("EbTransApp", port, speed, *areas, _text_in(amount), *tail, answer)
    return answer.raw


def eb_charg_contact(port, field14, amount, field10, field1, speed=DEFAULT_SPEED):
    """Charge: 221 bytes of answer. field14, field10 and field1 have exactly 14, 10 and 1
    bytes (else ValueError)."""
    field14 = _fixed_area("field14", field14, 14)
    tail = (_fixed_area("field10", field10, 10), _fixed_area("field1", field1, 1))
    answer = _out(221)
    _call("EbChargContact", port, speed, field14, _text_in(amount), *tail, answer)
    return answer.raw


def eb_trans_can(port, text, amount, speed=DEFAULT_SPEED):
    """Cancellation: 227 bytes of answer."""
    answer = _out(227)
    _call("EbTransCan", port, speed, _text_in(text), _text_in(amount), answer)
    return answer.raw


def eb_amt_bf_check(port, speed=DEFAULT_SPEED):
    """Balance check: 74 bytes of answer."""
    answer = _out(74)
    _call("EbAmtBfCheck", port, speed, answer)
    return answer.raw


# ---- Cash IC card ------------------------------------------------------------------------------

def cash_ic(port, accounts, tail, speed=DEFAULT_SPEED):
    """Lets the customer choose one of ten account texts on the pad; returns the 16-byte
    account as str."""
    if len(accounts) != 10:
        raise ValueError("CashIC shows exactly ten accounts")
    account = _out(16)
    _call("CashIC", port, speed, *[_text_in(a) for a in accounts], _text_in(tail, 2), account)
    return _text_out(account)


# ---- Beyond the flat list ----------------------------------------------------------------------

def cancel():
    """From any thread: ends the library's open window as its Esc key would. True when one was
    open."""
    return _lib().orveka_cancel() == 1


def version():
    """The loaded library's version, "MAJOR.MINOR.PATCH"."""
    return _lib().orveka_version().decode("ascii")


# Each export and the function here that calls it.
EXPORTS = {
    "sign_call": sign_call, "sign_callA": sign_call_a, "SignTest": sign_test,
    "set_signpad": set_signpad, "set_signpadA": set_signpad_a,
    "keypad_call": keypad_call, "keypad_callA": keypad_call_a,
    "pin_call": pin_call, "pin_callA": pin_call_a,
    "keypadpin_call": keypadpin_call, "keypadpin_callA": keypadpin_call_a,
    "rf_call": rf_call, "rf_callA": rf_call_a, "qrcode_call": qrcode_call,
    "EbTermInstal": eb_term_instal, "ResEbTermInstal": res_eb_term_instal,
    "EbIssuerInfoBody": eb_issuer_info_body, "ResEbIssuerInfoBody": res_eb_issuer_info_body,
    "EbIssuerLimit": eb_issuer_limit, "ResEbIssuerLimit": res_eb_issuer_limit,
    "EbIssuerCharg": eb_issuer_charg, "ResEbIssuerCharg": res_eb_issuer_charg,
    "EbTransCan2": eb_trans_can2, "ResEbTransCon": res_eb_trans_con,
    "EbBeforeTransApp": eb_before_trans_app,
    "EbTransApp": eb_trans_app, "EbChargContact": eb_charg_contact, "EbTransCan": eb_trans_can,
    "EbAmtBfCheck": eb_amt_bf_check, "CashIC": cash_ic,
    "orveka_cancel": cancel, "orveka_version": version, "orveka_last_error": last_error,
    "orveka_last_signature": last_signature,
}


# ---- Watching a call, and a bound on the customer's wait (library 0.3 and up) ------------------

Event = _events.Event
EventKind = _events.EventKind


def set_event_handler(handler):
    """One handler for the whole program: a callable that takes an Event, called on a thread of
    the library's for every event of every call (None removes it). Raises RuntimeError while a
    call runs."""
    _events.set_event_handler(_lib(), handler)


def set_wait_limit(seconds):
    """A bound on every wait for the customer or the operator, in seconds (0: none, the
    default); a call that runs out raises Cancelled. Returns the previous bound."""
    return _events.set_wait_limit(_lib(), seconds)


def _with_call_options(function):
    """Every call also takes on_event= (a handler for this call only, in place of the program's)
    and wait_limit= (seconds, for this call only)."""
    @functools.wraps(function)
    def call(*arguments, on_event=None, wait_limit=None, **keywords):
        with _events.CallOptions(_lib(), on_event, wait_limit):
            return function(*arguments, **keywords)
    return call


for _name, _function in list(EXPORTS.items()):
    if not _name.startswith("orveka_"):
        EXPORTS[_name] = globals()[_function.__name__] = _with_call_options(_function)
EXPORTS["orveka_set_event_handler"] = set_event_handler
EXPORTS["orveka_set_wait_limit"] = set_wait_limit
