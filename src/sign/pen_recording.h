#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "sign/formats/sign_strokes.h"

namespace orveka {

// The pen points of the signature under way, with their arrival times, for the signature as
// data. Bounded: a pad that sends pen frames without end fills kMaxPoints and no more (later
// points are still drawn, not recorded). Used by one thread at a time: the pen reader while it
// runs, the exchange once it has stopped.
class PenRecording {
 public:
  // About 100 s of pen at the pad's pace; the room (80 KB) is taken once per signature.
  static constexpr std::size_t kMaxPoints = 10000;

  PenRecording() = default;
  ~PenRecording() { wipe(); }
  PenRecording(const PenRecording&) = delete;
  PenRecording& operator=(const PenRecording&) = delete;

  // A new signature: the points so far are void, and times count from now.
  void restart();
  // A point arriving now, or `ms` after the restart; it starts a stroke after a pen-up.
  void add(std::uint8_t x, std::uint8_t y);
  void add(std::uint8_t x, std::uint8_t y, std::uint32_t ms);
  // Ends the stroke under way.
  void penUp() { strokeOpen_ = false; }

  std::size_t size() const { return points_.size(); }
  // When the times of the points begin, by the wall clock: UTC, ms since 1970.
  std::int64_t startUtcMs() const { return startUtcMs_; }
  // Hands the points over; the recording is empty afterwards.
  SignStrokes take();
  // Zeroes the points and lets their memory go.
  void wipe();

 private:
  SignStrokes points_;
  std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
  std::int64_t startUtcMs_ = 0;
  bool strokeOpen_ = false;
};

}  // namespace orveka
