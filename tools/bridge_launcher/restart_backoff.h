#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace orveka::launcher {

// When the launcher starts signpad serve again after it ended. A bridge that keeps failing (its
// port taken, a setting wrong, killed) is tried after 1 s, then 2, 4 ... at most 60 s apart; one
// that had run for 5 minutes or more counts as sound again and starts the sequence anew. A bridge
// that was asked to stop (by the launcher or through its stop event) and then ended with exit
// status 0 stopped on purpose: the launcher then ends instead of starting it again. Exit status
// 0 alone is not enough: TerminateProcess may give any status.
class RestartBackoff {
 public:
  static constexpr std::chrono::milliseconds kFirst{1000};
  static constexpr std::chrono::milliseconds kLongest{60000};
  static constexpr std::chrono::minutes kSoundRun{5};

  // The bridge ended with `exitStatus` after running for `ran`, a stop asked of it or not: how
  // long to wait before the next start, or nothing when it must not start again.
  std::optional<std::chrono::milliseconds> afterExit(bool stopAskedFor, std::uint32_t exitStatus,
                                                     std::chrono::milliseconds ran);

 private:
  std::chrono::milliseconds next_ = kFirst;
};

}  // namespace orveka::launcher
