"""One function per export of OrvekaSignPad.h. Each checks its arguments (TypeError, ValueError:
nothing is called), makes the buffers the export fills at the sizes the header gives, converts
str to and from code page 949 (bytes pass unchanged), and turns a negative result into an
exception of orveka_signpad.errors.

Every call blocks until the pad, the customer or the operator ends it, and takes three keywords:
on_event= (a handler for this call's events), timeout= (seconds the customer or the operator has
for each wait of the call, the library's wait limit; wait_limit= is the same name for it). Ctrl-C during a
call cancels it and raises KeyboardInterrupt (see _running); cancel() may end it from any other
thread."""
import ctypes
import json
import threading
from typing import (Any, Callable, Dict, List, Literal, NamedTuple, Optional, Sequence, Tuple,
                    TypeVar, overload)

from . import _arguments, _events, _library, _running
from ._arguments import Amount, FilePath, Text
from ._events import EventHandler
from .errors import error_for

ENCODING = _arguments.ENCODING
DEFAULT_SPEED = 38400
MODELS = _arguments.MODELS
SPEEDS = _arguments.SPEEDS

T = TypeVar("T")


class Point(NamedTuple):
    """A pen point in the pad's 128x64 space; time in ms since the signature began."""
    x: int
    y: int
    time: int


Strokes = List[List[Point]]


class _SignatureFields(NamedTuple):
    sign_data: bytes
    serial: str
    trailer: bytes


class Signature(_SignatureFields):
    """sign_call's outcome: the encrypted sign data, the pad's serial, the 32-byte trailer (it
    unpacks as these three); and the signature as data (libraries from 0.3, else None): .bmp
    (the BMP file's bytes), .png (bytes), .svg (str, one path per stroke) and .points (a list
    of strokes, each a list of Point); from 0.4 .evidence (str, the evidence record's JSON
    text, docs/evidence.md)."""
    bmp: Optional[bytes]
    png: Optional[bytes]
    svg: Optional[str]
    points: Optional[Strokes]
    evidence: Optional[str]

    def __new__(cls, sign_data: bytes, serial: str, trailer: bytes, bmp: Optional[bytes] = None,
                png: Optional[bytes] = None, svg: Optional[str] = None,
                points: Optional[Strokes] = None, evidence: Optional[str] = None) -> "Signature":
        self = super().__new__(cls, sign_data, serial, trailer)
        self.bmp, self.png, self.svg, self.points = bmp, png, svg, points
        self.evidence = evidence
        return self


class RfCard(NamedTuple):
    """rf_call's outcome: the extra byte (an int) and the card data (up to 40 bytes)."""
    extra: int
    card_data: bytes


class BeforeTransApp(NamedTuple):
    """EbBeforeTransApp's outcome: the two-character type and the answer."""
    type: str
    answer: bytes


_loaded: Optional[ctypes.CDLL] = None
_loading = threading.Lock()


def use_library(path: _library.Path) -> ctypes.CDLL:
    """Loads the library from `path` for every later call (else $ORVEKA_SIGNPAD_LIBRARY, else
    the installed libOrvekaSignPad.so.0 / OrvekaSignPad.dll, on first use). Raises
    LibraryNotFound (an OSError) when it cannot be loaded."""
    global _loaded
    with _loading:
        _loaded = _library.load(path)
    return _loaded


def _lib() -> ctypes.CDLL:
    global _loaded
    if _loaded is None:
        with _loading:
            if _loaded is None:
                _loaded = _library.load()
    return _loaded


def last_error() -> Optional[str]:
    """What the library said about the latest call this thread made through the package (one
    English line), or None when it succeeded or the library says nothing."""
    return _running.last_error(_lib())


def _call(function: str, *arguments: object) -> int:
    result: int = getattr(_lib(), function)(*arguments)
    if result < 0:
        # Read on the thread that made the call: the library keeps its line per thread.
        raise error_for(function, result, _library.last_error(_lib()),
                        _library.last_reason(_lib()))
    return result


def _run(function: str, on_event: Optional[EventHandler], timeout: Optional[float],
         wait_limit: Optional[float], body: Callable[[], T]) -> T:
    """body() with this call's options, cancelled by Ctrl-C."""
    if timeout is not None and wait_limit is not None and timeout != wait_limit:
        raise TypeError("timeout= and wait_limit= are one option: give one of them")
    limit = timeout if timeout is not None else wait_limit
    seconds = None if limit is None else _arguments.seconds("timeout", limit)
    library = _lib()
    with _events.CallOptions(library, on_event, seconds):
        return _running.run(library, function, body)


def _text_in(value: Text, size: int = 0, name: str = "text") -> ctypes.Array[ctypes.c_char]:
    """A NUL-terminated input of at least `size` bytes (NUL-padded), so that the library never
    reads past it even where it reads a fixed number of bytes."""
    data = _arguments.text(name, value)
    return ctypes.create_string_buffer(data, max(len(data) + 1, size))


def _bytes_in(data: bytes, size: int = 0) -> ctypes.Array[ctypes.c_char]:
    return ctypes.create_string_buffer(data, max(len(data) + 1, size))


def _out(size: int) -> ctypes.Array[ctypes.c_char]:
    return ctypes.create_string_buffer(size)


def _until_nul(buffer: ctypes.Array[ctypes.c_char]) -> bytes:
    data = buffer.raw
    end = data.find(b"\0")
    return data if end < 0 else data[:end]


def _text_out(buffer: ctypes.Array[ctypes.c_char]) -> str:
    return _until_nul(buffer).decode(ENCODING, "replace")


def _where(port: object, speed: object) -> Tuple[int, int]:
    return _arguments.port(port), _arguments.speed(speed)


# ---- Signature ---------------------------------------------------------------------------------

SIGNATURE_FORMATS = tuple(_library.SIGNATURE_FORMATS)


def _signature_data(name: str, data: Optional[bytes]) -> Any:
    """One format of orveka_last_signature as the package gives it."""
    if data is None or name in ("bmp", "png"):
        return data
    text = data.decode("utf-8")
    if name in ("svg", "evidence"):
        return text
    return [[Point(p["x"], p["y"], p["time"]) for p in stroke["points"]]
            for stroke in json.loads(text)["strokes"]]


@overload
def last_signature(format: Literal["bmp", "png"] = "png") -> Optional[bytes]: ...
@overload
def last_signature(format: Literal["svg"]) -> Optional[str]: ...
@overload
def last_signature(format: Literal["points"]) -> Optional[Strokes]: ...
@overload
def last_signature(format: Literal["evidence"]) -> Optional[str]: ...
@overload
def last_signature(format: str) -> Any: ...


def last_signature(format: str = "png") -> Any:  # pylint: disable=redefined-builtin
    """The last signature captured on this thread, until the thread's next call: "bmp" or
    "png" bytes, "svg" str, "points" (a list of strokes, each a list of Point) or "evidence"
    (the evidence record's JSON text, docs/evidence.md). None when there is none (or the
    library is older than 0.3; for "evidence", 0.4)."""
    if format not in SIGNATURE_FORMATS:
        raise ValueError(f"format must be one of {', '.join(SIGNATURE_FORMATS)}, not {format!r}")
    kept = _running.kept_signature()
    if kept is not None:  # the call ran on a worker thread: the library's copy is there
        return kept.get(format)
    return _signature_data(format, _library.last_signature(_lib(), format))


_documents = threading.local()


def bind_document(algorithm: str, digest: bytes) -> None:
    """Binds a document to this thread's next signature call (sign_call, sign_call_a or
    sign_test, orveka_bind_document): its evidence record states `digest`, the document's
    "sha256" (32 bytes) or "sha512" (64 bytes) digest as the caller computed it. That call
    ends the binding whatever its outcome; a new one replaces it. ValueError for a wrong
    algorithm or size (and then none is bound); NotImplementedError for a library older
    than 0.4."""
    _documents.bound = None
    if algorithm not in _library.DIGEST_SIZES:
        raise ValueError(f"algorithm must be one of {', '.join(_library.DIGEST_SIZES)}, "
                         f"not {algorithm!r}")
    digest = bytes(digest)
    if len(digest) != _library.DIGEST_SIZES[algorithm]:
        raise ValueError(f"a {algorithm} digest has {_library.DIGEST_SIZES[algorithm]} bytes, "
                         f"not {len(digest)}")
    if not hasattr(_lib(), "orveka_bind_document"):
        raise NotImplementedError("the library is older than 0.4: it binds no document")
    _documents.bound = (algorithm, digest)


def _bound_document() -> Optional[Tuple[str, bytes]]:
    """This thread's binding, handed over once to the signature call it is for."""
    bound: Optional[Tuple[str, bytes]] = getattr(_documents, "bound", None)
    _documents.bound = None
    return bound


def _bind_here(document: Optional[Tuple[str, bytes]]) -> None:
    """The binding, made in the library on the thread that runs the call (a worker thread when
    the call was made on the main thread)."""
    if document is not None and _library.bind_document(_lib(), *document) != 0:
        raise ValueError(f"the library refused the {document[0]} digest")


def _sign(function: str, port: int, speed: int, amount: bytes, bmp_file: bytes,
          document: Optional[Tuple[str, bytes]]) -> Signature:
    serial, data, trailer = _out(16), _out(1536), _out(32)
    _bind_here(document)
    length = _call(function, port, speed, _bytes_in(amount), serial, data, trailer,
                   _bytes_in(bmp_file))
    # Read at once, on the thread of the call: the library keeps it for that thread only.
    formats = {name: _signature_data(name, _library.last_signature(_lib(), name))
               for name in SIGNATURE_FORMATS}
    return Signature(data.raw[:length], serial.raw.decode(ENCODING, "replace").rstrip("\0"),
                     trailer.raw, formats["bmp"], formats["png"], formats["svg"],
                     formats["points"], formats["evidence"])


def _kept(signature: Signature) -> Signature:
    """The signature, kept for last_signature() on the thread that asked for it."""
    _running.keep_signature({"bmp": signature.bmp, "png": signature.png, "svg": signature.svg,
                             "points": signature.points, "evidence": signature.evidence})
    return signature


def sign_call(port: int, amount: Amount, bmp_file: FilePath, speed: int = DEFAULT_SPEED, *,
              on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
              wait_limit: Optional[float] = None) -> Signature:
    """Captures a signature and writes it as a 128x64 BMP file. `amount` is an int or a text of
    at most 10 bytes, shown on the pad. Returns a Signature."""
    document = _bound_document()  # this call's, whatever becomes of it
    p, s = _where(port, speed)
    a, f = _arguments.sign_amount(amount), _arguments.file_path("bmp_file", bmp_file)
    return _kept(_run("sign_call", on_event, timeout, wait_limit,
                      lambda: _sign("sign_call", p, s, a, f, document)))


def sign_call_a(port: int, amount: Amount, bmp_file: FilePath, speed: int = DEFAULT_SPEED, *,
                on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                wait_limit: Optional[float] = None) -> Signature:
    """sign_callA: as sign_call."""
    document = _bound_document()  # this call's, whatever becomes of it
    p, s = _where(port, speed)
    a, f = _arguments.sign_amount(amount), _arguments.file_path("bmp_file", bmp_file)
    return _kept(_run("sign_callA", on_event, timeout, wait_limit,
                      lambda: _sign("sign_callA", p, s, a, f, document)))


def sign_test(port: int, model: Text, *, on_event: Optional[EventHandler] = None,
              timeout: Optional[float] = None, wait_limit: Optional[float] = None) -> int:
    """SignTest: stores the model (one of MODELS), captures a test signature into outfile.bmp
    (in the current folder) and stores the pad's serial. Returns the sign data length."""
    document = _bound_document()  # this call's, whatever becomes of it
    p, record = _arguments.port(port), _arguments.model(model)

    def body() -> int:
        _bind_here(document)
        return _call("SignTest", p, _bytes_in(record, 10))
    return _run("SignTest", on_event, timeout, wait_limit, body)


# ---- Settings ----------------------------------------------------------------------------------

def set_signpad(model: Text, *, on_event: Optional[EventHandler] = None,
                timeout: Optional[float] = None, wait_limit: Optional[float] = None) -> None:
    """Stores the attached pad model, one of MODELS ("PDX-5000", "PDX-5020", "PDX-IMG"). Needs
    no pad."""
    record = _arguments.model(model)
    _run("set_signpad", on_event, timeout, wait_limit,
         lambda: _call("set_signpad", _bytes_in(record, 10)))


def set_signpad_a(model: Text, *, on_event: Optional[EventHandler] = None,
                  timeout: Optional[float] = None, wait_limit: Optional[float] = None) -> None:
    """set_signpadA: as set_signpad."""
    record = _arguments.model(model)
    _run("set_signpadA", on_event, timeout, wait_limit,
         lambda: _call("set_signpadA", _bytes_in(record, 10)))


# ---- Keypad entry ------------------------------------------------------------------------------

def _entry(function: str, port: object, speed: object, on_event: Optional[EventHandler],
           timeout: Optional[float], wait_limit: Optional[float]) -> str:
    p, s = _where(port, speed)

    def body() -> str:
        result = _out(40)
        _call(function, p, s, result)
        return _text_out(result)

    return _run(function, on_event, timeout, wait_limit, body)


def keypad_call(port: int, speed: int = DEFAULT_SPEED, *, on_event: Optional[EventHandler] = None,
                timeout: Optional[float] = None, wait_limit: Optional[float] = None) -> str:
    """The customer number keyed on the pad or typed on the PC, as str."""
    return _entry("keypad_call", port, speed, on_event, timeout, wait_limit)


def keypad_call_a(port: int, speed: int = DEFAULT_SPEED, *,
                  on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                  wait_limit: Optional[float] = None) -> str:
    """keypad_callA: as keypad_call."""
    return _entry("keypad_callA", port, speed, on_event, timeout, wait_limit)


def keypadpin_call(port: int, speed: int = DEFAULT_SPEED, *,
                   on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                   wait_limit: Optional[float] = None) -> str:
    """The password keyed on the pad or typed (masked) on the PC, as str."""
    return _entry("keypadpin_call", port, speed, on_event, timeout, wait_limit)


def keypadpin_call_a(port: int, speed: int = DEFAULT_SPEED, *,
                     on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                     wait_limit: Optional[float] = None) -> str:
    """keypadpin_callA: as keypadpin_call."""
    return _entry("keypadpin_callA", port, speed, on_event, timeout, wait_limit)


def _pin(function: str, request_text: object, port: object, speed: object,
         on_event: Optional[EventHandler], timeout: Optional[float],
         wait_limit: Optional[float]) -> bytes:
    request = _arguments.text("request_text", request_text)
    p, s = _where(port, speed)

    def body() -> bytes:
        field = _out(16)
        _call(function, _bytes_in(request), p, s, field)
        return field.raw

    return _run(function, on_event, timeout, wait_limit, body)


def pin_call(request_text: Text, port: int, speed: int = DEFAULT_SPEED, *,
             on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
             wait_limit: Optional[float] = None) -> bytes:
    """The pad's 16-byte PIN field (bytes): the PIN as the pad sends it."""
    return _pin("pin_call", request_text, port, speed, on_event, timeout, wait_limit)


def pin_call_a(request_text: Text, port: int, speed: int = DEFAULT_SPEED, *,
               on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
               wait_limit: Optional[float] = None) -> bytes:
    """pin_callA: as pin_call."""
    return _pin("pin_callA", request_text, port, speed, on_event, timeout, wait_limit)


# ---- Card reading and display ------------------------------------------------------------------

def _rf(function: str, port: object, amount: object, speed: object,
        on_event: Optional[EventHandler], timeout: Optional[float],
        wait_limit: Optional[float]) -> RfCard:
    p, s = _where(port, speed)
    a = _arguments.card_amount(amount)

    def body() -> RfCard:
        extra, data = _out(1), _out(40)
        _call(function, p, s, _bytes_in(a), extra, data)
        return RfCard(extra.raw[0], _until_nul(data))

    return _run(function, on_event, timeout, wait_limit, body)


def rf_call(port: int, amount: Amount, speed: int = DEFAULT_SPEED, *,
            on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
            wait_limit: Optional[float] = None) -> RfCard:
    """Reads an RF card with the amount (an int, or 1 to 10 digits) shown on the pad."""
    return _rf("rf_call", port, amount, speed, on_event, timeout, wait_limit)


def rf_call_a(port: int, amount: Amount, speed: int = DEFAULT_SPEED, *,
              on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
              wait_limit: Optional[float] = None) -> RfCard:
    """rf_callA: as rf_call."""
    return _rf("rf_callA", port, amount, speed, on_event, timeout, wait_limit)


def qrcode_call(port: int, prefix: Text, path: FilePath, speed: int = DEFAULT_SPEED, *,
                on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                wait_limit: Optional[float] = None) -> None:
    """Sends a 128x64 one-bit BMP file for the pad to show; `prefix` gives the two bytes sent
    before it."""
    p, s = _where(port, speed)
    head, file = _arguments.text("prefix", prefix), _arguments.file_path("path", path)
    _run("qrcode_call", on_event, timeout, wait_limit,
         lambda: _call("qrcode_call", p, s, _bytes_in(head, 4), _bytes_in(file)))


# ---- E-money requests (no window) --------------------------------------------------------------
# The 400-byte answers come back as bytes up to their first NUL.

def _eb_request(function: str, port: object, name: str, value: object, size: int,
                speed: object, on_event: Optional[EventHandler], timeout: Optional[float],
                wait_limit: Optional[float]) -> bytes:
    p, s = _where(port, speed)
    data = _arguments.text(name, value)

    def body() -> bytes:
        answer = _out(400)
        _call(function, p, s, _bytes_in(data, size), answer)
        return _until_nul(answer)

    return _run(function, on_event, timeout, wait_limit, body)


def _eb_reply(function: str, port: object, text: object, speed: object,
              on_event: Optional[EventHandler], timeout: Optional[float],
              wait_limit: Optional[float]) -> None:
    p, s = _where(port, speed)
    data = _arguments.text("text", text)
    _run(function, on_event, timeout, wait_limit, lambda: _call(function, p, s, _bytes_in(data)))


def eb_term_instal(port: int, selector: Text, speed: int = DEFAULT_SPEED, *,
                   on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                   wait_limit: Optional[float] = None) -> bytes:
    """EbTermInstal."""
    return _eb_request("EbTermInstal", port, "selector", selector, 1, speed, on_event, timeout,
                       wait_limit)


def eb_issuer_info_body(port: int, selector: Text, speed: int = DEFAULT_SPEED, *,
                        on_event: Optional[EventHandler] = None,
                        timeout: Optional[float] = None,
                        wait_limit: Optional[float] = None) -> bytes:
    """EbIssuerInfoBody."""
    return _eb_request("EbIssuerInfoBody", port, "selector", selector, 1, speed, on_event,
                       timeout, wait_limit)


def eb_issuer_limit(port: int, field: Text, speed: int = DEFAULT_SPEED, *,
                    on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                    wait_limit: Optional[float] = None) -> bytes:
    """EbIssuerLimit."""
    return _eb_request("EbIssuerLimit", port, "field", field, 2, speed, on_event, timeout,
                       wait_limit)


def eb_issuer_charg(port: int, field: Text, speed: int = DEFAULT_SPEED, *,
                    on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                    wait_limit: Optional[float] = None) -> bytes:
    """EbIssuerCharg."""
    return _eb_request("EbIssuerCharg", port, "field", field, 2, speed, on_event, timeout,
                       wait_limit)


def res_eb_term_instal(port: int, text: Text, speed: int = DEFAULT_SPEED, *,
                       on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                       wait_limit: Optional[float] = None) -> None:
    """ResEbTermInstal."""
    _eb_reply("ResEbTermInstal", port, text, speed, on_event, timeout, wait_limit)


def res_eb_issuer_info_body(port: int, text: Text, speed: int = DEFAULT_SPEED, *,
                            on_event: Optional[EventHandler] = None,
                            timeout: Optional[float] = None,
                            wait_limit: Optional[float] = None) -> None:
    """ResEbIssuerInfoBody."""
    _eb_reply("ResEbIssuerInfoBody", port, text, speed, on_event, timeout, wait_limit)


def res_eb_issuer_limit(port: int, text: Text, speed: int = DEFAULT_SPEED, *,
                        on_event: Optional[EventHandler] = None,
                        timeout: Optional[float] = None,
                        wait_limit: Optional[float] = None) -> None:
    """ResEbIssuerLimit."""
    _eb_reply("ResEbIssuerLimit", port, text, speed, on_event, timeout, wait_limit)


def res_eb_issuer_charg(port: int, text: Text, speed: int = DEFAULT_SPEED, *,
                        on_event: Optional[EventHandler] = None,
                        timeout: Optional[float] = None,
                        wait_limit: Optional[float] = None) -> None:
    """ResEbIssuerCharg."""
    _eb_reply("ResEbIssuerCharg", port, text, speed, on_event, timeout, wait_limit)


def eb_trans_can2(port: int, text: Text, display_line: Text, speed: int = DEFAULT_SPEED, *,
                  on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                  wait_limit: Optional[float] = None) -> None:
    """EbTransCan2: `display_line` is shown on the pad (its first 16 bytes)."""
    p, s = _where(port, speed)
    data, line = _arguments.text("text", text), _arguments.text("display_line", display_line)
    _run("EbTransCan2", on_event, timeout, wait_limit,
         lambda: _call("EbTransCan2", p, s, _bytes_in(data), _bytes_in(line, 16)))


def res_eb_trans_con(port: int, type_: Text, text: Text, speed: int = DEFAULT_SPEED, *,
                     on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                     wait_limit: Optional[float] = None) -> None:
    """ResEbTransCon: `type_` is "00" or "01"."""
    p, s = _where(port, speed)
    kind, data = _arguments.text("type_", type_), _arguments.text("text", text)
    if kind not in (b"00", b"01"):
        raise ValueError(f"type_ must be '00' or '01', not {type_!r}")
    _run("ResEbTransCon", on_event, timeout, wait_limit,
         lambda: _call("ResEbTransCon", p, s, _bytes_in(kind, 2), _bytes_in(data)))


def eb_before_trans_app(port: int, speed: int = DEFAULT_SPEED, *,
                        on_event: Optional[EventHandler] = None,
                        timeout: Optional[float] = None,
                        wait_limit: Optional[float] = None) -> BeforeTransApp:
    """EbBeforeTransApp."""
    p, s = _where(port, speed)

    def body() -> BeforeTransApp:
        kind, answer = _out(2), _out(400)
        _call("EbBeforeTransApp", p, s, kind, answer)
        return BeforeTransApp(kind.raw.decode(ENCODING, "replace"), _until_nul(answer))

    return _run("EbBeforeTransApp", on_event, timeout, wait_limit, body)


# ---- E-money card transactions (window) --------------------------------------------------------
# The answers come back as bytes of their full fixed size. field3, field20, field1, field10 and
# field14 are fixed-size areas (str or bytes of exactly 3, 20, 1, 10 and 14 bytes): another
# size raises ValueError before anything is called.

def _answer_of(function: str, size: int, port: int, speed: int,
               *inputs: bytes) -> Callable[[], bytes]:
    """The body of a card transaction: its checked inputs and an answer area of `size`."""
    def body() -> bytes:
        answer = _out(size)
        _call(function, port, speed, *[_bytes_in(i) for i in inputs], answer)
        return answer.raw
    return body


def eb_trans_app(port: int, field3: Text, field20: Text, field1: Text, amount: Amount,
                 field10: Text, field14: Text, speed: int = DEFAULT_SPEED, *,
                 on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                 wait_limit: Optional[float] = None) -> bytes:
    """Payment: 345 bytes of answer. field3, field20, field1, field10 and field14 have exactly
    3, 20, 1, 10 and 14 bytes; the amount is an int or 1 to 10 digits (else ValueError)."""
    p, s = _where(port, speed)
    inputs = (_arguments.area("field3", field3, 3), _arguments.area("field20", field20, 20),
              _arguments.area("field1", field1, 1), _arguments.card_amount(amount),
              _arguments.area("field10", field10, 10), _arguments.area("field14", field14, 14))
    return _run("EbTransApp", on_event, timeout, wait_limit,
                _answer_of("EbTransApp", 345, p, s, *inputs))


def eb_charg_contact(port: int, field14: Text, amount: Amount, field10: Text, field1: Text,
                     speed: int = DEFAULT_SPEED, *, on_event: Optional[EventHandler] = None,
                     timeout: Optional[float] = None,
                     wait_limit: Optional[float] = None) -> bytes:
    """Charge: 221 bytes of answer. field14, field10 and field1 have exactly 14, 10 and 1
    bytes; the amount is an int or 1 to 10 digits (else ValueError)."""
    p, s = _where(port, speed)
    inputs = (_arguments.area("field14", field14, 14), _arguments.card_amount(amount),
              _arguments.area("field10", field10, 10), _arguments.area("field1", field1, 1))
    return _run("EbChargContact", on_event, timeout, wait_limit,
                _answer_of("EbChargContact", 221, p, s, *inputs))


def eb_trans_can(port: int, text: Text, amount: Amount, speed: int = DEFAULT_SPEED, *,
                 on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                 wait_limit: Optional[float] = None) -> bytes:
    """Cancellation: 227 bytes of answer; the amount is an int or 1 to 10 digits."""
    p, s = _where(port, speed)
    inputs = (_arguments.text("text", text), _arguments.card_amount(amount))
    return _run("EbTransCan", on_event, timeout, wait_limit,
                _answer_of("EbTransCan", 227, p, s, *inputs))


def eb_amt_bf_check(port: int, speed: int = DEFAULT_SPEED, *,
                    on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
                    wait_limit: Optional[float] = None) -> bytes:
    """Balance check: 74 bytes of answer."""
    p, s = _where(port, speed)
    return _run("EbAmtBfCheck", on_event, timeout, wait_limit,
                _answer_of("EbAmtBfCheck", 74, p, s))


# ---- Cash IC card ------------------------------------------------------------------------------

def cash_ic(port: int, accounts: Sequence[Text], tail: Text, speed: int = DEFAULT_SPEED, *,
            on_event: Optional[EventHandler] = None, timeout: Optional[float] = None,
            wait_limit: Optional[float] = None) -> str:
    """Lets the customer choose one of ten account texts on the pad; returns the 16-byte
    account as str."""
    p, s = _where(port, speed)
    if isinstance(accounts, (str, bytes)) or not isinstance(accounts, Sequence):
        raise TypeError(f"accounts must be a sequence of ten texts, not {type(accounts).__name__}")
    if len(accounts) != 10:
        raise ValueError(f"CashIC shows exactly ten accounts, not {len(accounts)}")
    texts = [_arguments.text(f"accounts[{n}]", a) for n, a in enumerate(accounts)]
    end = _arguments.text("tail", tail)

    def body() -> str:
        account = _out(16)
        _call("CashIC", p, s, *[_bytes_in(t) for t in texts], _bytes_in(end, 2), account)
        return _text_out(account)

    return _run("CashIC", on_event, timeout, wait_limit, body)


# ---- Beyond the flat list ----------------------------------------------------------------------

def cancel() -> bool:
    """From any thread: ends the call under way as the operator's Esc would. True when there
    was one to end."""
    result: int = _lib().orveka_cancel()
    return result == 1


def version() -> str:
    """The loaded library's version, "MAJOR.MINOR.PATCH"."""
    text: bytes = _lib().orveka_version()
    return text.decode("ascii")


def set_event_handler(handler: Optional[EventHandler]) -> None:
    """One handler for the whole program: a callable that takes an Event, called on a thread of
    the library's for every event of every call (None removes it). Raises RuntimeError while a
    call runs."""
    _events.set_event_handler(_lib(), handler)


def set_wait_limit(seconds: float) -> float:
    """A bound on every wait for the customer or the operator, in seconds (0: none, the
    default); a call that runs out raises Cancelled. Returns the previous bound."""
    return _events.set_wait_limit(_lib(), seconds)


def list_ports() -> List[Dict[str, Any]]:
    """The serial ports of this machine for a port picker (orveka_list_ports): a list of dicts
    with the keys com (the port number to pass, or None), device, kind ("usb", "serial",
    "pseudo-terminal", "missing", "other"), usb ("0403:6001" or None), serialNumber,
    manufacturer, product, name, driver, byId, settings and inUse, as OrvekaSignPad.h describes
    them. An empty list when the library is older than 0.3."""
    text = _library.list_ports(_lib())
    if text is None:
        return []
    ports: List[Dict[str, Any]] = json.loads(text)
    return ports


def result_name(code: Optional[int]) -> str:
    """The header's name of a result code (orveka_result_name): "ORVEKA_OK" (also for a
    signature's positive length), "ORVEKA_PORT_FAILED", ..., "unknown result" (also for None,
    an OrvekaError's code when it has none)."""
    name = None if code is None else _library.result_name(_lib(), code)
    return "unknown result" if name is None else name


def last_reason() -> Optional[str]:
    """The name of the reason of the latest call this thread made (orveka_last_reason): "NONE"
    after a success, "BUSY", "PORT_IN_USE", "CANCELLED_BY_CALLER" ...; None where the library is
    older than 0.4. A failed call's exception carries it as `reason`."""
    return _library.last_reason(_lib())


def reason_name(reason: int) -> str:
    """The header's name of a reason value without its prefix (orveka_reason_name): "BUSY" ...,
    "UNKNOWN" for another value."""
    function = _lib().orveka_reason_name
    function.restype = ctypes.c_char_p
    function.argtypes = [ctypes.c_int]
    name: bytes = function(reason)
    return name.decode("ascii")


# Each export and the function here that calls it.
EXPORTS: Dict[str, Callable[..., object]] = {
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
    "orveka_set_event_handler": set_event_handler, "orveka_set_wait_limit": set_wait_limit,
    "orveka_list_ports": list_ports, "orveka_result_name": result_name,
    "orveka_last_reason": last_reason, "orveka_reason_name": reason_name,
    "orveka_bind_document": bind_document,
}
