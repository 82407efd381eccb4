#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "access_policy.h"
#include "pad_calls.h"
#include "rpc_handler.h"

namespace orveka::bridge {

struct BridgeOptions {
  std::vector<std::string> addresses = {"127.0.0.1", "::1"};
  unsigned short port = 47810;  // 0: any free port (tests)
  // The port pages open by default. The bridge on it answers another user's connection with
  // the port of that user's own bridge, when it is registered; a bridge on any other port
  // registers its own (port_registry.h). Tests name a free port of theirs.
  unsigned short wellKnownPort = 47810;
  // The port was not given (the well-known one by default): when other users' listeners alone
  // hold it (another user's bridge, on a shared host), the bridge picks a free port and
  // registers it instead of failing. A port given, or one a program of this user holds, fails
  // the start as always.
  bool pickWhenOthersHold = false;
  // The folder of the registrations; empty: none made and no pointer given.
  std::string registrationFolder;
  std::vector<std::string> origins;
  std::string token;
  int defaultPadPort = 1;
  std::size_t maxConnections = 8;
  std::size_t maxMessageBytes = 256 * 1024;
  // Across every connection: reconnecting gives no more.
  std::size_t requestsPerSecond = 20;
  bool demo = false;  // serve the demo page at /demo/
  // A request's header arrives within this; a WebSocket that sends no request for
  // `idleLimit` (and has no call under way) is closed; a connection whose replies wait unread
  // beyond `sendQueueBytes` is closed.
  std::chrono::milliseconds headerLimit{2000};
  std::chrono::milliseconds idleLimit{5 * 60 * 1000};
  std::size_t sendQueueBytes = 8 * 1024 * 1024;
  // The status object's parts that come from the settings (model configured).
  std::function<nlohmann::json()> settingsStatus;
  std::function<void(const std::string&)> log;  // one line, without its newline
  // What the user must be told even when the log is off (a picked port that could not be
  // registered); empty: the log.
  std::function<void(const std::string&)> warn;
  // The settings read again (SIGHUP, or reload()): the origins and the pad's port; false with
  // the reason when they cannot be, and the ones in use stay.
  std::function<bool(std::vector<std::string>* origins, int* padPort, std::string* error)> reread;
};

// signpad serve: HTTP and WebSocket on the loopback, JSON-RPC at /v1, one library call at a
// time from any connection, the calls' events pushed to the connection that made each.
class BridgeServer {
 public:
  BridgeServer(BridgeOptions options, PadCalls& pad);
  ~BridgeServer();
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  // Binds every address; false with the reason when one cannot be (the others are closed). An
  // address whose family the machine lacks (no IPv6) is left out with a note in the log; with
  // port 0, a port free on every address is looked for. Bound to a port other than the
  // well-known one, the bridge registers it (until it stops), or serves on unregistered with a
  // note in the log where it cannot. With pickWhenOthersHold, a port other users hold is
  // given up for a free one (the same on every address), registered.
  bool listen(std::string* error);
  unsigned short port() const;
  // The address of the first listening socket as a URL's host: 127.0.0.1 or [::1].
  std::string host() const;
  // Serves until stop() (from any thread, a signal's watcher included).
  void run();
  void stop();
  // Reads the settings again (options.reread) on the network thread, a call under way kept.
  void reload();

  class State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace orveka::bridge
