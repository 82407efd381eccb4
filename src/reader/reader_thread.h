#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "link/pad_link.h"

namespace orveka {

// The thread that waits on an exchange's link while its window is up. stop() joins it, so
// whatever the body stored before it ended is safe to read afterwards, without a lock.
class ReaderThread {
 public:
  explicit ReaderThread(PadLink& link) : link_(link) {}
  ~ReaderThread() { stop(); }
  ReaderThread(const ReaderThread&) = delete;
  ReaderThread& operator=(const ReaderThread&) = delete;

  // Stops a reader still running, then runs `body` on a new thread. False when the thread
  // cannot be made: then no reader runs.
  bool start(std::function<void()> body);
  // Asks the body to end, ends its port wait at once instead of letting it sit out its receive
  // time-out, and joins the thread. Harmless when no reader runs.
  void stop();

  // For the body: true once stop() was asked.
  bool stopRequested() const { return stopRequested_.load(); }
  // No reader runs and its handle is empty.
  bool idle() const { return !thread_.joinable(); }

 private:
  PadLink& link_;
  std::atomic<bool> stopRequested_{false};
  std::thread thread_;
};

}  // namespace orveka
