#pragma once

#include <memory>

#include "bridge_server.h"

namespace orveka::signpad {

// While it lives, a change of the bridge's settings reaches the server (BridgeServer::reload)
// where no signal tells of one: on Windows the registry values are looked at every 3 seconds.
// On Linux SIGHUP does it (the server's own) and this is nothing.
class SettingsWatch {
 public:
  explicit SettingsWatch(bridge::BridgeServer& server);
  ~SettingsWatch();
  SettingsWatch(const SettingsWatch&) = delete;
  SettingsWatch& operator=(const SettingsWatch&) = delete;

  struct Poller;

 private:
  std::unique_ptr<Poller> poller_;
};

}  // namespace orveka::signpad
