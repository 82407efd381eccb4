#pragma once

// The state every connection of one bridge shares (BridgeServer::State), and the places its
// HTTP connections take. The accept loop and each session hold it by a shared pointer, so that
// it outlives the last of them.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "access_policy.h"
#include "bridge_metrics.h"
#include "bridge_server.h"
#include "call_desk.h"
#include "log_text.h"
#include "port_registry.h"
#include "request_rate.h"

namespace orveka::bridge {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

constexpr std::size_t kHttpSessionsMax = 32;
// Other users' connections waiting for the pointer have places of their own, so that they
// never take the bridge's user's.
constexpr std::size_t kPointerSessionsMax = 8;

class WsSession;

// The plain HTTP connections of one kind, as they wait for a request: at most `limit`; when
// every place is taken, the one that has waited longest makes room (silent sockets cannot lock
// the POS out).
struct HttpPlaces {
  explicit HttpPlaces(std::size_t most) : limit(most) {}

  // Whether a new connection may have a place, once the oldest waiting one made room.
  bool makeRoom(BridgeMetrics& metrics) {
    if (taken >= limit && !awaitingRequest.empty()) {
      metrics.refused("connections");
      const auto oldest = awaitingRequest.begin();
      const std::function<void()> close = std::move(oldest->second);
      awaitingRequest.erase(oldest);
      close();
    }
    if (taken < limit) return true;
    metrics.refused("connections");
    return false;
  }

  std::size_t limit;
  std::size_t taken = 0;
  // Oldest first: how to close each.
  std::map<unsigned long long, std::function<void()>> awaitingRequest;
};

class BridgeServer::State : public std::enable_shared_from_this<BridgeServer::State> {
 public:
  State(BridgeOptions o, PadCalls& p)
      : options(std::move(o)),
        pad(p),
        policy(options.origins, options.token, options.port),
        rate(options.requestsPerSecond),
        pointerRate(options.requestsPerSecond),
        desk(std::make_shared<CallDesk>(io, pad, metrics,
                                        [this](const std::string& line) { log(line); })),
        signals(io),
        hangups(io) {}

  // Lines carry outside text (an Origin, a library's error line): shown escaped, never raw.
  void log(const std::string& line) const {
    if (options.log) options.log(escapedForLog(line));
  }
  void warn(const std::string& line) const {
    if (options.warn) {
      options.warn(escapedForLog(line));
    } else {
      log(line);
    }
  }

  // Settings read again: new connections and requests see them; a call under way is kept.
  void reread() {
    if (!options.reread) return;
    std::vector<std::string> origins;
    int padPort = options.defaultPadPort;
    std::string error;
    if (!options.reread(&origins, &padPort, &error)) {
      log("settings not read again: " + error + "; the ones in use stay");
      return;
    }
    if (origins == options.origins && padPort == options.defaultPadPort) return;
    options.origins = std::move(origins);
    options.defaultPadPort = padPort;
    policy = AccessPolicy(options.origins, options.token, boundPort);
    log("settings read again: " + std::to_string(options.origins.size()) +
        " origin(s) allowed, calls on COM" + std::to_string(padPort));
  }
  void awaitHangup();

  // Answers another user's connection with the port of that user's bridge.
  bool givesPointers() const {
    return boundPort == options.wellKnownPort && !options.registrationFolder.empty();
  }

  nlohmann::json status() const {
    nlohmann::json s = options.settingsStatus ? options.settingsStatus() : nlohmann::json::object();
    s["version"] = pad.version();
    s["busy"] = desk->busy();
    s["port"] = options.defaultPadPort;
    s["listenPort"] = boundPort;
    if (desk->busy()) s["function"] = desk->method();
    return s;
  }

  asio::io_context io{1};
  BridgeOptions options;
  PadCalls& pad;
  AccessPolicy policy;
  BridgeMetrics metrics;
  std::vector<tcp::acceptor> acceptors;
  unsigned short boundPort = 0;
  std::set<WsSession*> sessions;
  // WebSocket connections served, counted from the moment the upgrade is taken (before its
  // handshake is written), so that upgrades arriving together cannot pass the limit.
  std::size_t webSocketSlots = 0;
  HttpPlaces httpPlaces{kHttpSessionsMax};
  HttpPlaces pointerPlaces{kPointerSessionsMax};
  RequestRate rate;
  // Other users' connections looked up for a pointer: a rate apart, which they cannot use up
  // for the bridge's own user.
  RequestRate pointerRate;
  // This bridge's port in the registration folder, while it listens.
  std::unique_ptr<PortRegistration> registration;
  // How to close each open connection's socket, for the end of serving: every pending
  // operation then ends, and with it the last reference to its connection.
  std::map<const void*, std::function<void()>> closers;
  unsigned long long nextConnection = 1;
  // The pad's calls: only the network thread uses it.
  std::shared_ptr<CallDesk> desk;
  asio::signal_set signals;
  asio::signal_set hangups;  // SIGHUP: the settings read again
};

}  // namespace orveka::bridge
