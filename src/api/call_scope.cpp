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
  if (callCancel::endCall() && result < 0 && result != ORVEKA_CANCELLED) {
    report::noteFailure("cancelled on the PC (orveka_cancel)");
    result = ORVEKA_CANCELLED;
  }
  // The last events first: a handler that throws on them is part of the call's line.
  report::eventsCallEnd(result);
  const report::CallNotes notes = report::takeNotes();
  std::string line;
  if (result == ORVEKA_CANCELLED && waitLimit::ranOut()) {
    // The wait limit ended the call: whatever the window or the wait noted as it closed, the
    // cause was the customer's silence.
    line = waitLimit::ranOutText();
  } else if (result < 0) {
    line = notes.failure.empty() ? generalReason(result) : notes.failure;
  } else {
    line = notes.partialFailure;
  }
  publishLastError(line);
  report::traceCallEnd(result, line);
  return result;
}

int CallScope::refuse(int result) {
  publishLastError("another call is running");
  return result;
}

}  // namespace orveka
