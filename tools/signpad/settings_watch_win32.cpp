#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "settings_watch.h"

namespace orveka::signpad {

// Windows has no SIGHUP: the registry values are read again every few seconds (the server logs
// only a change), until serving ends.
struct SettingsWatch::Poller {
  std::mutex mutex;
  std::condition_variable wake;
  bool ended = false;
  std::thread thread;
};

SettingsWatch::SettingsWatch(bridge::BridgeServer& server) : poller_(std::make_unique<Poller>()) {
  Poller* p = poller_.get();
  p->thread = std::thread([p, &server] {
    std::unique_lock lock(p->mutex);
    while (!p->wake.wait_for(lock, std::chrono::seconds(3), [p] { return p->ended; })) {
      server.reload();
    }
  });
}

SettingsWatch::~SettingsWatch() {
  {
    const std::lock_guard lock(poller_->mutex);
    poller_->ended = true;
  }
  poller_->wake.notify_all();
  if (poller_->thread.joinable()) poller_->thread.join();
}

}  // namespace orveka::signpad
