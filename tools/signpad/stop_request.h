#pragma once

#include <memory>

#include "bridge_server.h"

namespace orveka::signpad {

// While it lives, a stop asked for from outside ends serving (BridgeServer::stop), so that the
// bridge ends with exit status 0: on Windows, the event that signpad-bridge.exe made for this
// process (it has no console that could be sent a Ctrl-C); on Linux the server's own SIGTERM
// does it and this is nothing.
class StopRequestWatch {
 public:
  explicit StopRequestWatch(bridge::BridgeServer& server);
  ~StopRequestWatch();
  StopRequestWatch(const StopRequestWatch&) = delete;
  StopRequestWatch& operator=(const StopRequestWatch&) = delete;

  struct Watcher;

 private:
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace orveka::signpad
