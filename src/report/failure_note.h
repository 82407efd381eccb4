#pragma once

#include <string>
#include <string_view>

#include "OrvekaSignPad.h"

namespace orveka::report {

// What a failure was, as orveka_last_reason names it; Unnamed leaves it to the call's result.
enum class Reason : int {
  Unnamed = ORVEKA_REASON_NONE,
  Busy = ORVEKA_REASON_BUSY,
  PortNotFound = ORVEKA_REASON_PORT_NOT_FOUND,
  PortInUse = ORVEKA_REASON_PORT_IN_USE,
  PortPermission = ORVEKA_REASON_PORT_PERMISSION,
  PortFailed = ORVEKA_REASON_PORT_FAILED,
  LineLost = ORVEKA_REASON_LINE_LOST,
  NoPad = ORVEKA_REASON_NO_PAD,
  PadRefused = ORVEKA_REASON_PAD_REFUSED,
  NoAnswer = ORVEKA_REASON_NO_ANSWER,
  BadAnswer = ORVEKA_REASON_BAD_ANSWER,
  CancelledByCaller = ORVEKA_REASON_CANCELLED_BY_CALLER,
  CancelledByOperator = ORVEKA_REASON_CANCELLED_BY_OPERATOR,
  CancelledOnPad = ORVEKA_REASON_CANCELLED_ON_PAD,
  CustomerAbsent = ORVEKA_REASON_CUSTOMER_ABSENT,
  NoWindow = ORVEKA_REASON_NO_WINDOW,
  NotConfigured = ORVEKA_REASON_NOT_CONFIGURED,
  BadArgument = ORVEKA_REASON_BAD_ARGUMENT,
  FileFailed = ORVEKA_REASON_FILE_FAILED,
};

// Why the exported call under way is failing, as one English line that the export boundary hands
// to the caller (orveka_last_error). One call runs at a time, but its reader thread may be the
// one that sees the failure, so the note belongs to the call, not to a thread.
//
// The layer that sees a failure describes it; a later note replaces an earlier one, so the stage
// that decides the call's result notes last. A note never holds a secret: no key, no setting's
// value, no entry.
void noteFailure(std::string_view text);
// The same, naming what kind of failure it is.
void noteFailure(Reason reason, std::string_view text);
// A part of the call that failed although its result stays a success (the BMP file of a
// signature that was returned): reported even when the call succeeds. Each part's note is kept,
// in the order they came.
void notePartialFailure(std::string_view text);

struct CallNotes {
  std::string failure;
  Reason reason = Reason::Unnamed;  // the failure's
  std::string partialFailure;
};
// Empties the notes at the start of a call; hands them over at its end.
void clearNotes();
CallNotes takeNotes();
// The failure noted so far (empty when none).
std::string currentFailure();

// Keeps the failure note of the moment across a step whose own outcome does not decide the call
// (the closing device check after a refused request): what that step notes is dropped.
class FailureNoteKept {
 public:
  FailureNoteKept();
  ~FailureNoteKept();
  FailureNoteKept(const FailureNoteKept&) = delete;
  FailureNoteKept& operator=(const FailureNoteKept&) = delete;

 private:
  std::string kept_;
  Reason keptReason_;
};

}  // namespace orveka::report
