"""What a call does as it happens (orveka_set_event_handler) and the bound on the customer's wait
(orveka_set_wait_limit), for the whole program or for one call; library 0.3 and up.

The library calls one C handler, which this module keeps alive for as long as it is installed
and which hands each event to the call's own `on_event=` or else to the program's handler. An
exception raised in a handler is printed to stderr and goes no further: it never reaches the
library."""
import ctypes
import enum
import sys
import threading
import traceback
from ctypes import POINTER, Structure, c_char_p, c_int, c_uint, c_void_p
from typing import Any, Callable, NamedTuple, Optional, Union

from . import _arguments


class EventKind(enum.IntEnum):
    """OrvekaEvent.kind."""
    CALL_STARTED = 1
    PAD_READY = 2
    REQUEST_TAKEN = 3
    PEN = 4
    PEN_UP = 5
    SIGN_RESTARTED = 6
    WINDOW_OPENED = 7
    WINDOW_CLOSED = 8
    CALL_ENDED = 9


class Event(NamedTuple):
    """One event: its EventKind (an int for a kind newer than this package), the export's name,
    milliseconds since the call began, the pen point (x, y; -1 outside PEN) and the result
    (CALL_ENDED only)."""
    kind: Union[EventKind, int]
    function: str
    ms: int
    x: int
    y: int
    result: int


EventHandler = Callable[[Event], Any]


class _OrvekaEvent(Structure):
    _fields_ = [("size", c_int), ("kind", c_int), ("function", c_char_p), ("ms", c_uint),
                ("x", c_int), ("y", c_int), ("result", c_int)]


# The 32-bit Windows DLL calls its handler with __stdcall; everywhere else the C convention.
if sys.platform == "win32" and ctypes.sizeof(c_void_p) == 4:
    _HANDLER = ctypes.WINFUNCTYPE(None, POINTER(_OrvekaEvent), c_void_p)
else:
    _HANDLER = ctypes.CFUNCTYPE(None, POINTER(_OrvekaEvent), c_void_p)

_lock = threading.Lock()
_program_handler: Optional[EventHandler] = None
_call_handler: Optional[EventHandler] = None
_installed = False


def _kind(value: int) -> Union[EventKind, int]:
    try:
        return EventKind(value)
    except ValueError:
        return value


def _deliver(pointer: Any, _context: Any) -> None:
    try:
        event = pointer.contents
        handler = _call_handler or _program_handler
        if handler is not None:
            handler(Event(_kind(event.kind), (event.function or b"").decode("ascii", "replace"),
                          event.ms, event.x, event.y, event.result))
    except BaseException:  # pylint: disable=broad-except
        # Nothing may unwind into the library's thread.
        traceback.print_exc()


# Referenced for the life of the module: the library holds only the C pointer.
_C_HANDLER = _HANDLER(_deliver)
_NO_HANDLER = _HANDLER(0)  # NULL: removes the handler


def _exports(library: ctypes.CDLL) -> ctypes.CDLL:
    for name in ("orveka_set_event_handler", "orveka_set_wait_limit"):
        if not hasattr(library, name):
            raise RuntimeError(f"the loaded library has no {name}: it needs 0.3 and up")
    library.orveka_set_event_handler.restype = c_int
    library.orveka_set_event_handler.argtypes = [_HANDLER, c_void_p]
    library.orveka_set_wait_limit.restype = c_int
    library.orveka_set_wait_limit.argtypes = [c_int]
    return library


def _refresh(library: ctypes.CDLL) -> None:
    """Installs the C handler while some Python handler wants events, removes it otherwise (the
    library then queues nothing). Under _lock."""
    global _installed
    wanted = _call_handler is not None or _program_handler is not None
    if wanted == _installed:
        return
    result = _exports(library).orveka_set_event_handler(
        _C_HANDLER if wanted else _NO_HANDLER, None)
    if result != 0:
        raise RuntimeError("the event handler cannot change while a call runs")
    _installed = wanted


def set_event_handler(library: ctypes.CDLL, handler: Optional[EventHandler]) -> None:
    """The program's handler (a callable taking an Event), or None to remove it."""
    global _program_handler
    if handler is not None and not callable(handler):
        raise TypeError(f"an event handler must be callable, not {type(handler).__name__}")
    with _lock:
        previous = _program_handler
        _program_handler = handler
        try:
            _refresh(library)
        except RuntimeError:
            _program_handler = previous
            raise


def _milliseconds(seconds: float) -> int:
    return int(round(seconds * 1000))


def set_wait_limit(library: ctypes.CDLL, seconds: float) -> float:
    """The bound on every wait for the customer, in seconds (0: none); returns the previous."""
    milliseconds = _milliseconds(_arguments.seconds("wait limit", seconds))
    previous: int = _exports(library).orveka_set_wait_limit(milliseconds)
    return previous / 1000


class CallOptions:
    """`on_event=` and `wait_limit=` for the length of one call."""

    def __init__(self, library: ctypes.CDLL, on_event: Optional[EventHandler],
                 wait_limit: Optional[float]) -> None:
        """`wait_limit` in seconds, checked by the caller."""
        if on_event is not None and not callable(on_event):
            raise TypeError(f"on_event must be callable, not {type(on_event).__name__}")
        self._library = library
        self._on_event = on_event
        self._wait_limit = wait_limit
        self._previous_limit: Optional[int] = None

    def __enter__(self) -> "CallOptions":
        global _call_handler
        if self._wait_limit is not None:
            self._previous_limit = _exports(self._library).orveka_set_wait_limit(
                _milliseconds(self._wait_limit))
        if self._on_event is not None:
            with _lock:
                _call_handler = self._on_event
                try:
                    _refresh(self._library)
                except RuntimeError:
                    _call_handler = None
                    self._restore_limit()
                    raise
        return self

    def __exit__(self, *_exception: object) -> None:
        global _call_handler
        if self._on_event is not None:
            with _lock:
                _call_handler = None
                _refresh(self._library)
        self._restore_limit()

    def _restore_limit(self) -> None:
        if self._previous_limit is not None:
            self._library.orveka_set_wait_limit(self._previous_limit)
            self._previous_limit = None
