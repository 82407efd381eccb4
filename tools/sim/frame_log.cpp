/*
 * Keeps recorded frames in a list that threads can add to, count, copy and wait on; a mutex guards
 * each access and a condition variable wakes the waiters.
 */
#include "sim/frame_log.h"

#include <algorithm>

namespace orveka::sim {

void FrameLog::add(RecordedFrame frame) {
  {
    const std::lock_guard lock(mutex_);
    frames_.push_back(std::move(frame));
  }
  // Notified after the lock is released, so a woken waiter can take it at once.
  changed_.notify_all();
}

std::vector<RecordedFrame> FrameLog::all() const {
  const std::lock_guard lock(mutex_);
  return frames_;
}

std::size_t FrameLog::count(std::uint8_t code) const {
  const std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      frames_.begin(), frames_.end(), [code](const RecordedFrame& f) { return f.code() == code; }));
}

void FrameLog::clear() {
  const std::lock_guard lock(mutex_);
  frames_.clear();
}

std::optional<RecordedFrame> FrameLog::waitFor(std::uint8_t code, std::size_t nth,
                                               std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  std::optional<RecordedFrame> found;
  // The predicate recounts the whole log before the first wait and on each wake-up, so a frame
  // already there returns at once. `nth` starts at 1: with codes 5, 7, 5 logged, code 5 and nth 2
  // give the third frame. On timeout `found` stays empty.
  changed_.wait_for(lock, timeout, [&] {
    std::size_t seen = 0;
    for (const RecordedFrame& frame : frames_) {
      if (frame.code() == code && ++seen == nth) {
        found = frame;
        return true;
      }
    }
    return false;
  });
  return found;
}

}  // namespace orveka::sim
