/*
 * Keeps one process-wide set of notes that every reader and writer reaches under the same mutex,
 * so a note made on one thread can be taken on another.
 */
#include "report/failure_note.h"

#include <mutex>
#include <utility>

namespace orveka::report {
namespace {

struct Notes {
  std::mutex mutex;
  CallNotes notes;
};

Notes& notes() {
  static Notes instance;
  return instance;
}

}  // namespace

void noteFailure(std::string_view text) {
  // Replaces the reason too: a named one noted earlier does not outlive its text.
  noteFailure(Reason::Unnamed, text);
}

void noteFailure(Reason reason, std::string_view text) {
  Notes& n = notes();
  const std::lock_guard lock(n.mutex);
  n.notes.failure.assign(text);
  n.notes.reason = reason;
}

void notePartialFailure(std::string_view text) {
  Notes& n = notes();
  const std::lock_guard lock(n.mutex);
  // Parts fail apart (the BMP file, the event handler): each is kept.
  if (!n.notes.partialFailure.empty()) n.notes.partialFailure += "; ";
  n.notes.partialFailure.append(text);
}

void clearNotes() {
  Notes& n = notes();
  const std::lock_guard lock(n.mutex);
  n.notes = CallNotes{};
}

CallNotes takeNotes() {
  Notes& n = notes();
  const std::lock_guard lock(n.mutex);
  // Copies out and empties under one lock, so no note slips in between and gets lost.
  return std::exchange(n.notes, CallNotes{});
}

std::string currentFailure() {
  Notes& n = notes();
  const std::lock_guard lock(n.mutex);
  return n.notes.failure;
}

FailureNoteKept::FailureNoteKept() {
  Notes& n = notes();
  const std::lock_guard lock(n.mutex);
  kept_ = n.notes.failure;
  keptReason_ = n.notes.reason;
}

FailureNoteKept::~FailureNoteKept() {
  // Puts back an empty note as well, erasing the step's failure; partial failures noted meanwhile
  // stay.
  noteFailure(keptReason_, kept_);
}

}  // namespace orveka::report
