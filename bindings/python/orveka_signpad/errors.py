"""The library's negative result codes as exceptions: every call that fails raises one."""
from typing import Dict, Optional, Type


class OrvekaError(Exception):
    """A call of the library failed. `code` is its result (ORVEKA_* in OrvekaSignPad.h),
    `function` the export, `detail` the library's own account of it when it gives one."""

    code: Optional[int] = None

    def __init__(self, function: str, code: int, detail: Optional[str] = None) -> None:
        self.function = function
        self.code = code
        self.detail = detail
        text = f"{function} returned {code} ({type(self).__name__})"
        super().__init__(f"{text}: {detail}" if detail else text)


class PortFailed(OrvekaError):
    """-1: the port cannot be opened or is in use, a settings write failed, or another call of
    the library is still running."""

    code: Optional[int] = -1


class DeviceCheckFailed(OrvekaError):
    """-2: no pad answered the device check."""

    code: Optional[int] = -2


class RequestFailed(OrvekaError):
    """-3: the pad did not accept the request, the customer cancelled on the pad, or its answer
    did not arrive."""

    code: Optional[int] = -3


class NoAnswer(OrvekaError):
    """-4: the exchange ended without a usable answer, or the amount was refused."""

    code: Optional[int] = -4


class Cancelled(OrvekaError):
    """-5: cancelled on the PC (the operator's window, or cancel()) before the pad answered."""

    code: Optional[int] = -5


class NotConfigured(OrvekaError):
    """-6: no pad model is stored, or a key value the call needs is missing or malformed."""

    code: Optional[int] = -6


BY_CODE: Dict[Optional[int], Type[OrvekaError]] = {cls.code: cls for cls in (PortFailed, DeviceCheckFailed, RequestFailed, NoAnswer,
                                     Cancelled, NotConfigured)}


def error_for(function: str, code: int, detail: Optional[str] = None) -> OrvekaError:
    """The exception for a negative result; OrvekaError itself for a code this version does not
    know."""
    return BY_CODE.get(code, OrvekaError)(function, code, detail)
