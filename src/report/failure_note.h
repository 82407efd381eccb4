#pragma once

#include <string>
#include <string_view>

namespace orveka::report {

// Why the exported call under way is failing, as one English line that the export boundary hands
// to the caller (orveka_last_error). One call runs at a time, but its reader thread may be the
// one that sees the failure, so the note belongs to the call, not to a thread.
//
// The layer that sees a failure describes it; a later note replaces an earlier one, so the stage
// that decides the call's result notes last. A note never holds a secret: no key, no setting's
// value, no entry.
void noteFailure(std::string_view text);
// A part of the call that failed although its result stays a success (the BMP file of a
// signature that was returned): reported even when the call succeeds. Each part's note is kept,
// in the order they came.
void notePartialFailure(std::string_view text);

struct CallNotes {
  std::string failure;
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
};

// The platform's English text for an errno (POSIX) or Win32 error code, with the code.
std::string systemErrorText(int error);

}  // namespace orveka::report
