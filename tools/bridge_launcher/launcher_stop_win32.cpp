#include <windows.h>

#include "launcher_names.h"
#include "launcher_stop.h"

namespace orveka::launcher {

LauncherStop stopRunningLauncher(std::chrono::milliseconds bound) {
  HANDLE instance = OpenMutexW(SYNCHRONIZE, FALSE, kInstanceMutex);
  if (instance == nullptr) return LauncherStop::kNoneRunning;
  HANDLE stop = OpenEventW(EVENT_MODIFY_STATE, FALSE, kLauncherStopEvent);
  if (stop != nullptr) SetEvent(stop);
  // The launcher lets its mutex go as it ends (or Windows does, abandoned, if it was killed).
  const DWORD waited = WaitForSingleObject(instance, static_cast<DWORD>(bound.count()));
  const bool ended = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  if (ended) ReleaseMutex(instance);
  if (stop != nullptr) CloseHandle(stop);
  CloseHandle(instance);
  return ended ? LauncherStop::kStopped : LauncherStop::kStillRunning;
}

}  // namespace orveka::launcher
