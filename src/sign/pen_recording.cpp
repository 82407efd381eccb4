/*
 * Stamps pen points with the milliseconds since the last restart and marks the first of each
 * stroke, in one buffer reserved whole, then handed over or zeroed.
 */
#include "sign/pen_recording.h"

#include <utility>

#include "base/secure_wipe.h"
#include "base/utc_clock.h"

namespace orveka {

void PenRecording::restart() {
  wipe();
  // All the room at once: a growing list would leave copies of points in freed memory.
  points_.reserve(kMaxPoints);
  began_ = std::chrono::steady_clock::now();
  startUtcMs_ = utcNowMs();
}

void PenRecording::add(std::uint8_t x, std::uint8_t y) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - began_);
  add(x, y, static_cast<std::uint32_t>(since.count()));
}

void PenRecording::add(std::uint8_t x, std::uint8_t y, std::uint32_t ms) {
  if (points_.size() >= kMaxPoints) return;
  // After take() or wipe() the list has no room left, so it is reserved again here.
  if (points_.capacity() < kMaxPoints) points_.reserve(kMaxPoints);
  points_.push_back(PenSample{x, y, !strokeOpen_, ms});
  strokeOpen_ = true;
}

SignStrokes PenRecording::take() {
  SignStrokes taken = std::move(points_);
  // A moved-from list need not be empty, so a fresh one replaces it.
  points_ = SignStrokes();
  strokeOpen_ = false;
  return taken;
}

void PenRecording::wipe() {
  secureWipe(points_.data(), points_.size() * sizeof(PenSample));
  points_ = SignStrokes();
  strokeOpen_ = false;
}

}  // namespace orveka
