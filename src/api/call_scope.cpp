#include "api/call_scope.h"

#include "OrvekaSignPad.h"
#include "api/last_error.h"
#include "link/call_cancel.h"
#include "link/wait_limit.h"
#include "report/call_events.h"
#include "report/failure_note.h"
#include "report/trace.h"
#include "settings/trace_path.h"

namespace orveka {
namespace {

// What a failing call says when no step named its cause.
const char* generalReason(int result) {
  switch (result) {
    case ORVEKA_PORT_FAILED:
      return "the port cannot be opened or configured";
    case ORVEKA_DEVICE_CHECK_FAILED:
      return "the pad did not pass the device check";
    case ORVEKA_REQUEST_FAILED:
      return "the pad did not take the request, or its answer did not arrive";
    case ORVEKA_NO_ANSWER:
      return "the exchange ended without a usable answer from the pad";
    case ORVEKA_CANCELLED:
      return "cancelled on the PC";
    case ORVEKA_NOT_CONFIGURED:
      return "no pad model is configured, or a key value is missing or malformed";
    default:
      return "the call failed";
  }
}

// The reason of a failing call that no step named.
int generalReasonCode(int result) {
  switch (result) {
    case ORVEKA_PORT_FAILED:
      return ORVEKA_REASON_PORT_FAILED;
    case ORVEKA_DEVICE_CHECK_FAILED:
      return ORVEKA_REASON_NO_PAD;
    case ORVEKA_REQUEST_FAILED:
      return ORVEKA_REASON_PAD_REFUSED;
    case ORVEKA_NO_ANSWER:
      return ORVEKA_REASON_NO_ANSWER;
    case ORVEKA_CANCELLED:
      return ORVEKA_REASON_CANCELLED_BY_OPERATOR;
    case ORVEKA_NOT_CONFIGURED:
      return ORVEKA_REASON_NOT_CONFIGURED;
    default:
      return ORVEKA_REASON_NONE;
  }
}

}  // namespace

CallScope::CallScope(const SettingsBackend& settings, const char* function,
                     std::string_view title) {
  if (!guard_.held()) return;
  // orveka_cancel counts from the call's first step, before its first event.
  callCancel::beginCall();
  report::clearNotes();
  waitLimit::clearRanOut();
  report::eventsCallBegin(function);
  report::traceCallBegin(traceFilePath(settings), title);
}

int CallScope::finish(int result) {
  // Every cancellable point ends a marked call as cancelled; a failure that a cancel overtook
  // (its refusal came meanwhile) is reported as the cancel that orveka_cancel promised.
  const bool marked = callCancel::endCall();
  if (marked && result < 0 && result != ORVEKA_CANCELLED) {
    report::noteFailure(report::Reason::CancelledByCaller, "cancelled on the PC (orveka_cancel)");
    result = ORVEKA_CANCELLED;
  }
  // The last events first: a handler that throws on them is part of the call's line.
  report::eventsCallEnd(result);
  const report::CallNotes notes = report::takeNotes();
  std::string line;
  int reason = ORVEKA_REASON_NONE;
  if (result == ORVEKA_CANCELLED && marked) {
    line = notes.failure.empty() ? generalReason(result) : notes.failure;
    reason = ORVEKA_REASON_CANCELLED_BY_CALLER;
  } else if (result == ORVEKA_CANCELLED && waitLimit::ranOut()) {
    // The wait limit ended the call: whatever the window or the wait noted as it closed, the
    // cause was the customer's silence.
    line = waitLimit::ranOutText();
    reason = ORVEKA_REASON_CUSTOMER_ABSENT;
  } else if (result < 0) {
    line = notes.failure.empty() ? generalReason(result) : notes.failure;
    reason = notes.reason != report::Reason::Unnamed ? static_cast<int>(notes.reason)
                                                     : generalReasonCode(result);
  } else {
    line = notes.partialFailure;
  }
  publishLastError(line, reason);
  report::traceCallEnd(result, line);
  return result;
}

int CallScope::refuse(int result) {
  publishLastError("another call is running", ORVEKA_REASON_BUSY);
  return result;
}

}  // namespace orveka
