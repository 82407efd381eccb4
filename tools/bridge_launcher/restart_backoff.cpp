/*
 * Decides after each end of the bridge whether and when it starts again.
 */
#include "restart_backoff.h"

#include <algorithm>

namespace orveka::launcher {

std::optional<std::chrono::milliseconds> RestartBackoff::afterExit(bool stopAskedFor,
                                                                   std::uint32_t exitStatus,
                                                                   std::chrono::milliseconds ran) {
  if (stopAskedFor && exitStatus == 0) return std::nullopt;
  if (ran >= kSoundRun) next_ = kFirst;
  const std::chrono::milliseconds wait = next_;
  // The wait goes 1, 2, 4 ... 32 s; the next doubling, 64 s, is cut to 60.
  next_ = std::min(next_ * 2, kLongest);
  return wait;
}

}  // namespace orveka::launcher
