"""The library's negative result codes as exceptions: every call that fails raises one.

Where the library names the failure's reason (0.4 and up), the exception is the reason's class,
a subclass of the result code's: Busy is a PortFailed, CustomerAbsent a Cancelled. `reason`
holds the name in every case ("PORT_IN_USE", "CANCELLED_BY_OPERATOR" ...)."""
from typing import Dict, Optional, Type


class OrvekaError(Exception):
    """A call of the library failed. `code` is its result (ORVEKA_* in OrvekaSignPad.h),
    `function` the export, `detail` the library's own account of it when it gives one."""

    code: Optional[int] = None
    reason: Optional[str] = None

    def __init__(self, function: str, code: int, detail: Optional[str] = None,
                 reason: Optional[str] = None) -> None:
        self.function = function
        self.code = code
        self.detail = detail
        self.reason = reason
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


BY_CODE: Dict[Optional[int], Type[OrvekaError]] = {
    cls.code: cls for cls in (PortFailed, DeviceCheckFailed, RequestFailed, NoAnswer, Cancelled,
                              NotConfigured)}


class Busy(PortFailed):
    """-1 because another call of the library is running."""


class PortNotFound(PortFailed):
    """-1: the port's device does not exist, or no COM<n> setting names one."""


class PortInUse(PortFailed):
    """-1: another program holds the port."""


class PortPermission(PortFailed):
    """-1: this user may not open the port's device."""


class LineLost(PortFailed):
    """-1: the line failed during the call (the cable or the adapter was pulled)."""


class NoPad(DeviceCheckFailed):
    """-2: nothing answered the device check."""


class CancelledByCaller(Cancelled):
    """-5: cancel() (orveka_cancel) ended the call."""


class CancelledByOperator(Cancelled):
    """-5: the operator cancelled the window."""


class CustomerAbsent(Cancelled):
    """-5: the wait limit ran out, or nobody signed within 25 s."""


class NoWindow(Cancelled):
    """-5: the call's window could not be made (no desktop; ORVEKA_UI=headless runs without)."""


BY_REASON: Dict[str, Type[OrvekaError]] = {
    "BUSY": Busy, "PORT_NOT_FOUND": PortNotFound, "PORT_IN_USE": PortInUse,
    "PORT_PERMISSION": PortPermission, "LINE_LOST": LineLost, "NO_PAD": NoPad,
    "CANCELLED_BY_CALLER": CancelledByCaller, "CANCELLED_BY_OPERATOR": CancelledByOperator,
    "CUSTOMER_ABSENT": CustomerAbsent, "NO_WINDOW": NoWindow}


def error_for(function: str, code: int, detail: Optional[str] = None,
              reason: Optional[str] = None) -> OrvekaError:
    """The exception for a negative result: the reason's class where it refines this code, else
    the code's; OrvekaError itself for a code this version does not know."""
    by_reason = BY_REASON.get(reason or "")
    if by_reason is not None and by_reason.code == code:
        return by_reason(function, code, detail, reason)
    return BY_CODE.get(code, OrvekaError)(function, code, detail, reason)
