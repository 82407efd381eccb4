#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/recorded_frame.h"

namespace orveka::sim {

// Frames recorded by the simulator's thread and read by tests on theirs.
class FrameLog {
 public:
  void add(RecordedFrame frame);
  std::vector<RecordedFrame> all() const;
  std::size_t count(std::uint8_t code) const;
  void clear();
  // The nth (1-based) frame with `code`, waiting for it at most `timeout`.
  std::optional<RecordedFrame> waitFor(std::uint8_t code, std::size_t nth,
                                       std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedFrame> frames_;
};

}  // namespace orveka::sim
