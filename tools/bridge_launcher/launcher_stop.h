#pragma once

#include <chrono>

namespace orveka::launcher {

enum class LauncherStop {
  kNoneRunning,   // no launcher runs in this session
  kStopped,       // it ran, stopped its bridge and ended
  kStillRunning,  // it was asked to stop but had not ended within the bound
};

// Asks the launcher of this session to stop (its bridge first) and waits at most `bound` for it
// to end.
LauncherStop stopRunningLauncher(std::chrono::milliseconds bound);

}  // namespace orveka::launcher
