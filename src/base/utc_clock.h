#pragma once

#include <chrono>
#include <cstdint>

namespace orveka {

// The wall clock now: UTC, ms since 1970-01-01 (leap seconds not counted), for the times a
// record states; waits and durations use the steady clock.
inline std::int64_t utcNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace orveka
