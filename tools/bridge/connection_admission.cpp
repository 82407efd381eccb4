#include "connection_admission.h"

#include <boost/beast/core/error.hpp>
#include <optional>
#include <string>

#include "http_session.h"
#include "peer_owner.h"

namespace orveka::bridge {

namespace beast = boost::beast;

namespace {

// A connection whose peer is a program of the bridge's own user is served. Another user's is
// closed before a byte is read, unless the bridge gives pointers and that user's own bridge is
// registered: then it gets the pointer alone. One whose owner nobody can name is closed, where
// the system names owners at all (Wine names none: there the token and origin rules alone hold).
void admit(const std::shared_ptr<BridgeServer::State>& state, tcp::socket socket) {
  BridgeServer::State& s = *state;
  const PeerCheck check = peerOwner(socket);
  const bool ownUser = check.owner == PeerOwner::SameUser ||
                       (check.owner == PeerOwner::Unknown && !systemNamesPeerOwners());
  std::optional<Pointer> pointer;
  std::string why;
  if (check.owner == PeerOwner::OtherUser && s.givesPointers()) {
    // Counted before the folder is read: that is the pointer's cost.
    if (!s.pointerRate.take(RequestRate::Clock::now())) {
      s.metrics.refused("rate");
      why = "over " + std::to_string(s.options.requestsPerSecond) + " pointers a second";
    } else if (const std::optional<std::uint16_t> port =
                   pointerPortFor(s.options.registrationFolder, check, &why)) {
      pointer = Pointer{*port, check.who};
    }
  }
  beast::error_code ignored;
  if (!ownUser && !pointer) {
    s.metrics.refused(check.owner == PeerOwner::OtherUser ? "user" : "unknown-user");
    s.log(std::string("refused a connection of ") +
          (check.owner == PeerOwner::OtherUser ? "another user" : "an unknown user") + " (" +
          check.who + ")" + (why.empty() ? "" : "; no pointer: " + why));
    socket.close(ignored);
    return;
  }
  if (!(pointer ? s.pointerPlaces : s.httpPlaces).makeRoom(s.metrics)) {
    socket.close(ignored);
    return;
  }
  socket.set_option(tcp::no_delay(true), ignored);
  std::make_shared<HttpSession>(std::move(socket), state, std::move(pointer))->start();
}

}  // namespace

void acceptNext(const std::shared_ptr<BridgeServer::State>& state, tcp::acceptor& acceptor) {
  acceptor.async_accept([state, &acceptor](beast::error_code error, tcp::socket socket) {
    if (error == asio::error::operation_aborted) return;
    if (!error) admit(state, std::move(socket));
    acceptNext(state, acceptor);
  });
}

}  // namespace orveka::bridge
