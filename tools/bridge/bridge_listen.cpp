// BridgeServer::listen: the port bound on every loopback address (or one picked when others
// hold it), and registered.
#include "bridge_server.h"

#include <boost/asio/ip/v6_only.hpp>
#include <boost/beast/core/error.hpp>
#include <optional>
#include <string>

#include "access_policy.h"
#include "bridge_state.h"

namespace orveka::bridge {

namespace beast = boost::beast;

namespace {

// Before the address is printed, so that the bridge can be found from the well-known port as
// soon as it can be reached on its own. `picked`: why the port was picked rather than the one
// asked for (empty when it was not).
void registerBoundPort(BridgeServer::State& s, const std::string& picked) {
  if (s.boundPort == s.options.wellKnownPort) return;
  if (s.options.registrationFolder.empty() && picked.empty()) return;
  const std::string port = std::to_string(s.boundPort);
  std::string note = "no registration folder";
  if (!s.options.registrationFolder.empty()) {
    s.registration = registerPort(s.options.registrationFolder, s.boundPort, &note);
  }
  if (s.registration) {
    s.log((picked.empty() ? "port " + port + " registered in "
                          : picked + ": serving on " + port + ", registered in ") +
          s.registration->path() + " (another user's bridge on port " +
          std::to_string(s.options.wellKnownPort) + " points this user's pages here)");
  } else if (picked.empty()) {
    s.log("port " + port + " not registered (" + note +
          "): serving on; pages of this user must be given the port");
  } else {
    // Nothing points this user's pages here: the one way in is the address printed.
    s.warn(picked + ": serving on " + port + ", not registered (" + note + "), so port " +
           std::to_string(s.options.wellKnownPort) +
           " cannot point this user's pages here: they reach this bridge only at the address "
           "printed on stdout, port " +
           port + " (or give it a port of its own: signpad config set Bridge-Port N)");
  }
}

// The machine has no such address family, or no such address (IPv6 turned off): the one failure
// that may be passed over. An address in use, or refused, is not: a listener of another user on
// 127.0.0.1 would get the page's calls.
bool missingFamily(const beast::error_code& failed) {
  return failed == asio::error::address_family_not_supported ||
         failed == boost::system::errc::address_not_available;
}

enum class Bound { Yes, InUse, Failed, NotLoopback };

// One try at `port` on every address (0: the first address picks it, the others take the
// same); the listening sockets in s.acceptors and their port in s.boundPort when it succeeds,
// no socket otherwise.
Bound bindEvery(BridgeServer::State& s, unsigned short port, std::string* problem,
                std::string* skipped) {
  s.acceptors.clear();
  for (std::string address : s.options.addresses) {
    if (!loopbackListenAddress(address)) {
      *problem =
          address + " is not a loopback address: the bridge listens on 127.0.0.1 and ::1 only";
      s.acceptors.clear();
      return Bound::NotLoopback;
    }
    if (address == "[::1]") address = "::1";
    beast::error_code failed;
    const tcp::endpoint endpoint(asio::ip::make_address(address, failed), port);
    tcp::acceptor acceptor(s.io);
    if (!failed) acceptor.open(endpoint.protocol(), failed);
    if (!failed && endpoint.address().is_v6()) {
      acceptor.set_option(asio::ip::v6_only(true), failed);
    }
    if (!failed) acceptor.set_option(tcp::acceptor::reuse_address(true), failed);
    if (!failed) acceptor.bind(endpoint, failed);
    if (!failed) acceptor.listen(asio::socket_base::max_listen_connections, failed);
    if (failed && missingFamily(failed) && s.options.addresses.size() > 1) {
      *skipped += (skipped->empty() ? "" : "; ") + address + ": " + failed.message();
      continue;
    }
    if (failed) {
      const bool inUse = failed == asio::error::address_in_use;
      *problem = address + " port " + std::to_string(port) + ": " + failed.message() +
                 (inUse ? " (another program, perhaps of another user, listens there: the "
                          "bridge serves on every loopback address or not at all)"
                        : "");
      s.acceptors.clear();
      return inUse ? Bound::InUse : Bound::Failed;
    }
    port = acceptor.local_endpoint().port();
    s.acceptors.push_back(std::move(acceptor));
  }
  if (s.acceptors.empty()) {
    *problem = "no loopback address: " + *skipped;
    return Bound::Failed;
  }
  s.boundPort = port;
  return Bound::Yes;
}

// `port` on every address; with 0, a port free on every address: the first address picks it
// and the next may hold it already, so another try, a few times.
Bound bindPort(BridgeServer::State& s, unsigned short port, std::string* problem) {
  const int tries = port == 0 ? 8 : 1;
  Bound bound = Bound::Failed;
  for (int attempt = 0; attempt < tries; ++attempt) {
    std::string skipped;
    bound = bindEvery(s, port, problem, &skipped);
    if (bound == Bound::Yes && !skipped.empty()) s.log("not listening on " + skipped);
    if (bound != Bound::InUse) break;
  }
  return bound;
}

}  // namespace

bool BridgeServer::listen(std::string* error) {
  State& s = *state_;
  std::string problem;
  Bound bound = bindPort(s, s.options.port, &problem);
  std::string picked;
  if (bound == Bound::InUse && s.options.pickWhenOthersHold && s.options.port != 0) {
    // Looked up with none of this bridge's sockets open (a failed try closes them), so that the
    // table shows only the others' listeners.
    if (const std::optional<std::string> who = otherUsersHoldingPort(s.options.port)) {
      picked =
          "port " + std::to_string(s.options.port) + " is another user's bridge (" + *who + ")";
      bound = bindPort(s, 0, &problem);
      if (bound != Bound::Yes) problem = picked + ", and no port of its own: " + problem;
    }
  }
  if (bound == Bound::NotLoopback) {
    *error = problem;
    return false;
  }
  if (bound != Bound::Yes) {
    *error = "cannot listen: " + problem;
    return false;
  }
  s.policy = AccessPolicy(s.options.origins, s.options.token, s.boundPort);
  registerBoundPort(s, picked);
  return true;
}

unsigned short BridgeServer::port() const {
  return state_->boundPort;
}

std::string BridgeServer::host() const {
  const State& s = *state_;
  if (s.acceptors.empty()) return "127.0.0.1";
  beast::error_code ignored;
  const auto address = s.acceptors.front().local_endpoint(ignored).address();
  return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

}  // namespace orveka::bridge
