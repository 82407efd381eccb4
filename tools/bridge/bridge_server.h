#pragma once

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
  std::vector<std::string> origins;
  std::string token;
  int defaultPadPort = 1;
  std::size_t maxConnections = 8;
  std::size_t maxMessageBytes = 256 * 1024;
  std::size_t requestsPerSecond = 20;
  // The status object's parts that come from the settings (model configured).
  std::function<nlohmann::json()> settingsStatus;
  std::function<std::optional<EbExportShape>(const std::string&)> ebExport;
  std::function<void(const std::string&)> log;  // one line, without its newline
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

  // Binds every address; false with the reason when one cannot be (the others are closed).
  bool listen(std::string* error);
  unsigned short port() const;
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
