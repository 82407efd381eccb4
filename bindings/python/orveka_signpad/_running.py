"""Running one call of the library so that Ctrl-C ends it.

Python takes SIGINT only on the main thread and only between bytecodes, so a call that blocks in
the library on the main thread would hold Ctrl-C back until the customer acts. On the main
thread each call therefore runs on a worker thread while the main thread waits interruptibly;
on KeyboardInterrupt it cancels the call (orveka_cancel once: the library keeps the cancel for
the call's next wait) and raises KeyboardInterrupt once the library has returned. On other threads the call runs where it is made.

The library keeps its error line and the last signature per thread: each is read on the thread
that made the call and kept for the thread that asked for it, where last_error() and
last_signature() find them."""
import ctypes
import sys
import threading
from typing import Any, Callable, Dict, List, Optional, TypeVar

from . import _library

T = TypeVar("T")

# Windows does not interrupt a lock's wait with Ctrl-C: the main thread wakes to look.
_WAKE = 0.05 if sys.platform == "win32" else None

_kept = threading.local()


def last_error(library: ctypes.CDLL) -> Optional[str]:
    """The error line of this thread's last call through the package, else the library's."""
    if hasattr(_kept, "line"):
        line: Optional[str] = _kept.line
        return line
    return _library.last_error(library)


def _finished(library: ctypes.CDLL) -> None:
    _kept.line = _library.last_error(library)


def keep_signature(formats: Dict[str, Any]) -> None:
    """The signature a call of this thread captured, by format, for last_signature()."""
    _kept.signature = formats


def kept_signature() -> Optional[Dict[str, Any]]:
    """This thread's kept signature ({} after a call that captured none); None before its
    first call through the package."""
    kept: Optional[Dict[str, Any]] = getattr(_kept, "signature", None)
    return kept


class Interrupted(KeyboardInterrupt):
    """Ctrl-C during a call: the call was cancelled. `result` holds what the call returned when
    it ended all the same (one that may not be given up, as an e-money exchange whose request
    is on the pad), else None."""

    def __init__(self, function: str, result: object = None) -> None:
        super().__init__(f"{function} interrupted")
        self.function = function
        self.result = result


def _on_worker(library: ctypes.CDLL, function: str, body: Callable[[], T]) -> T:
    done = threading.Event()
    cancelled = threading.Event()
    results: List[T] = []
    errors: List[BaseException] = []
    lines: List[Optional[str]] = []

    def work() -> None:
        try:
            # A Ctrl-C before the call began has no call to cancel: the call is not made.
            if cancelled.is_set():
                raise Interrupted(function)
            results.append(body())
        except BaseException as error:  # pylint: disable=broad-except
            errors.append(error)
        finally:
            lines.append(_library.last_error(library))
            done.set()

    worker = threading.Thread(target=work, name=f"orveka {function}", daemon=True)
    worker.start()
    interrupted = False
    try:
        while not done.wait(_WAKE):
            pass
    except KeyboardInterrupt:
        interrupted = True
        cancelled.set()
        # One cancel is kept by the library for the call's next wait. A call past its point of
        # no return ends by itself; a second Ctrl-C cancels again.
        library.orveka_cancel()
        while not done.is_set():
            try:
                done.wait(_WAKE)
            except KeyboardInterrupt:
                library.orveka_cancel()
    worker.join()
    _kept.line = lines[0] if lines else None
    if interrupted:
        raise Interrupted(function, results[0] if results else None) from (
            errors[0] if errors else None)
    if errors:
        raise errors[0]
    return results[0]


def run(library: ctypes.CDLL, function: str, body: Callable[[], T]) -> T:
    """body() (the library call and what reads its outcome on the same thread), cancelled by
    Ctrl-C when made on the main thread."""
    keep_signature({})  # every call clears the last signature, as the library's does
    if threading.current_thread() is threading.main_thread():
        return _on_worker(library, function, body)
    try:
        return body()
    finally:
        _finished(library)
