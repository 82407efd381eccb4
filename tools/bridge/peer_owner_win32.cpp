#include "peer_owner.h"

namespace orveka::bridge {

// The owner check of Windows is not made yet: every loopback peer is taken as the user's own.
PeerCheck peerOwner(const boost::asio::ip::tcp::socket&) {
  return {PeerOwner::SameUser, "not checked on Windows"};
}

}  // namespace orveka::bridge
