#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <optional>
#include <string>

namespace orveka::bridge {

// Whose is the program at the other end of a loopback connection: the bridge's own OS user's,
// another user's, or nobody can tell (its socket is gone, or the system does not say).
enum class PeerOwner { SameUser, OtherUser, Unknown };

struct PeerCheck {
  PeerOwner owner = PeerOwner::Unknown;
  std::string who;  // for the log: "uid 65534", or why it is not known
  // Linux: the peer's uid, by which its registration (port_registry.h) is found.
  std::optional<std::uint32_t> uid{};
};

// Linux: the uid of the peer's socket in /proc/net/tcp or tcp6. Windows: the owner process of the
// peer's socket (GetExtendedTcpTable) and that process's token user.
PeerCheck peerOwner(const boost::asio::ip::tcp::socket& socket);

// Whether this system names the owner of a loopback socket at all: Linux does; on Windows it is
// found once, by a connection of this process to itself. Where the system does not (Wine gives
// every socket the owner pid 0), refusing a peer nobody can name would refuse everyone, so the
// bridge serves it and says once, when it starts, that the token and origin rules alone hold.
bool systemNamesPeerOwners();

}  // namespace orveka::bridge
