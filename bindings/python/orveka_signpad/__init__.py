"""orveka_signpad: the OrvekaSignPad payment pad library from Python (ctypes).

    import orveka_signpad as pad
    pad.set_signpad("PDX-5020")
    try:
        number = pad.keypad_call(5, timeout=60)
    except pad.Cancelled:
        ...

Every function checks its arguments first (TypeError, ValueError: nothing reaches the pad),
blocks until its exchange ends and raises an OrvekaError subclass for a negative result. Texts
are str (code page 949 on the wire) or bytes. Every call also takes on_event= (a callable given
each Event of this call) and timeout= (seconds the customer or the operator has for each wait,
else Cancelled; wait_limit= is another name for it); set_event_handler() and set_wait_limit()
set them for the whole program. Ctrl-C during a call cancels it and raises KeyboardInterrupt.
"""
from ._arguments import Amount, FilePath, Text
from ._calls import (DEFAULT_SPEED, ENCODING, EXPORTS, MODELS, SIGNATURE_FORMATS, SPEEDS,
                     BeforeTransApp, Point, RfCard, Signature, Strokes, bind_document, cancel,
                     cash_ic, eb_amt_bf_check, eb_before_trans_app, eb_charg_contact,
                     eb_issuer_charg, eb_issuer_info_body, eb_issuer_limit, eb_term_instal, eb_trans_app,
                     eb_trans_can, eb_trans_can2, keypad_call, keypad_call_a, keypadpin_call,
                     keypadpin_call_a, last_error, last_reason, last_signature, list_ports,
                     pin_call, pin_call_a, reason_name,
                     qrcode_call, res_eb_issuer_charg, res_eb_issuer_info_body, res_eb_issuer_limit,
                     res_eb_term_instal, res_eb_trans_con, result_name, rf_call, rf_call_a,
                     set_event_handler,
                     set_signpad, set_signpad_a, set_wait_limit, sign_call, sign_call_a, sign_test,
                     use_library, version)
from ._events import Event, EventHandler, EventKind
from ._library import ENVIRONMENT_VARIABLE, LibraryNotFound
from ._running import Interrupted
from .errors import (Busy, Cancelled, CancelledByCaller, CancelledByOperator, CustomerAbsent,
                     DeviceCheckFailed, LineLost, NoAnswer, NoPad, NotConfigured, NoWindow,
                     OrvekaError, PortFailed, PortInUse, PortNotFound, PortPermission,
                     RequestFailed)

# The package's version: the library's it was written for (the project's version).
__version__ = "0.4.1"

__all__ = [
    "Amount", "FilePath", "Text", "DEFAULT_SPEED", "ENCODING", "EXPORTS", "MODELS",
    "SIGNATURE_FORMATS", "SPEEDS", "BeforeTransApp", "Point", "RfCard", "Signature", "Strokes",
    "Event", "EventHandler", "EventKind", "ENVIRONMENT_VARIABLE", "LibraryNotFound",
    "Interrupted", "Cancelled", "DeviceCheckFailed", "NoAnswer", "NotConfigured",
    "OrvekaError", "PortFailed", "RequestFailed", "Busy", "CancelledByCaller",
    "CancelledByOperator", "CustomerAbsent", "LineLost", "NoPad", "NoWindow", "PortInUse",
    "PortNotFound", "PortPermission", "bind_document", "cancel", "cash_ic", "eb_amt_bf_check",
    "eb_before_trans_app", "eb_charg_contact", "eb_issuer_charg", "eb_issuer_info_body",
    "eb_issuer_limit", "eb_term_instal", "eb_trans_app", "eb_trans_can", "eb_trans_can2",
    "keypad_call", "keypad_call_a", "keypadpin_call", "keypadpin_call_a", "last_error",
    "last_reason", "reason_name",
    "last_signature", "pin_call", "pin_call_a", "qrcode_call", "res_eb_issuer_charg",
    "res_eb_issuer_info_body", "res_eb_issuer_limit", "res_eb_term_instal", "res_eb_trans_con",
    "rf_call", "rf_call_a", "set_event_handler", "set_signpad", "set_signpad_a",
    "set_wait_limit", "sign_call", "sign_call_a", "sign_test", "use_library", "version",
]
