#include <windows.h>

#include <string>
#include <thread>

#include "bridge_launcher/launcher_names.h"
#include "stop_request.h"

namespace orveka::signpad {

struct StopRequestWatch::Watcher {
  HANDLE requested = nullptr;
  HANDLE ended = nullptr;
  std::thread thread;
};

StopRequestWatch::StopRequestWatch(bridge::BridgeServer& server)
    : watcher_(std::make_unique<Watcher>()) {
  // Only a bridge that signpad-bridge.exe started has the event; one started by hand stops with
  // Ctrl-C as before.
  const std::wstring name =
      launcher::kBridgeStopEventPrefix + std::to_wstring(GetCurrentProcessId());
  watcher_->requested = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
  if (watcher_->requested == nullptr) return;
  watcher_->ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (watcher_->ended == nullptr) return;
  Watcher* w = watcher_.get();
  w->thread = std::thread([w, &server] {
    const HANDLE handles[] = {w->requested, w->ended};
    DWORD woke = WAIT_TIMEOUT;
    // In slices, each bounded; serving's end (the destructor) ends it at once.
    while (woke == WAIT_TIMEOUT) woke = WaitForMultipleObjects(2, handles, FALSE, 5000);
    if (woke == WAIT_OBJECT_0) server.stop();
  });
}

StopRequestWatch::~StopRequestWatch() {
  if (watcher_->ended != nullptr) SetEvent(watcher_->ended);
  if (watcher_->thread.joinable()) watcher_->thread.join();
  for (HANDLE handle : {watcher_->requested, watcher_->ended}) {
    if (handle != nullptr) CloseHandle(handle);
  }
}

}  // namespace orveka::signpad
