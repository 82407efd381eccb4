#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "call_watch.h"

namespace orveka::signpad {
namespace {

std::atomic<bool> interruptPending{false};

// Runs on a thread of its own that the console starts: it only notes the key for the watcher.
BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interruptPending = true;
  return TRUE;
}

}  // namespace

int watchCall(const std::function<int()>& call, const std::function<void(bool)>& onEvent) {
  interruptPending = false;
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      onEvent(interruptPending.exchange(false));
    }
  });
  const int result = call();
  done = true;
  watcher.join();
  SetConsoleCtrlHandler(onConsoleControl, FALSE);
  return result;
}

}  // namespace orveka::signpad
