#pragma once

#include <cstdint>

#include "peer_owner.h"

namespace orveka::bridge {

// The two halves of the Windows peer check, each tested under Wine on its own.

// The owner of the peer's socket, from the system's table: what peerOwner gives where the system
// names owners.
PeerCheck peerOwnerFromTable(const boost::asio::ip::tcp::socket& socket);

// Whose is the process `pid`: the bridge's own user's when its token's user is the
// bridge's token user; another user's when it is not, or when this user may not open the process
// or its token (a process of another user, as Windows shields it); Unknown for pid 0 or a process
// that is gone. `who` says "pid N (its user's SID)" or why it is not known.
PeerCheck processOwner(std::uint32_t pid);

}  // namespace orveka::bridge
