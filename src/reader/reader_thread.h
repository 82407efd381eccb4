#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "link/pad_link.h"
#include "reader/auto_reset_event.h"

namespace orveka {

// The thread that waits on a controller's link while its window is up. Its finished event is
// its last act: stop() waits for that event, so whatever the body stored before it ended is
// safe to read afterwards, without a lock.
class ReaderThread {
 public:
  explicit ReaderThread(PadLink& link) : link_(link) {}
  ~ReaderThread() { stop(); }
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;

  // Stops a reader still running, then runs `body` on a new thread. False when the thread or
  // its event cannot be made: then no reader runs.
  bool start(std::function<void()> body);
  // Asks the body to end, ends its port wait at once instead of letting it sit out its receive
  // time-out, and waits for the finished event. Harmless when no reader runs.
  void stop();

  // For the body: true once stop() was asked.
  bool stopRequested() const { return stopRequested_.load() != 0; }
  // No reader runs and both handles are empty.
  bool idle() const { return !thread_.joinable() && finished_ == nullptr; }

 private:
  PadLink& link_;
  std::atomic<std::int32_t> stopRequested_{0};
  std::thread thread_;
  std::unique_ptr<AutoResetEvent> finished_;
};

}  // namespace orveka
