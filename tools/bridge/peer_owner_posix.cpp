#include <unistd.h>

#include "peer_owner.h"
#include "proc_net_tcp_posix.h"
#include "socket_ends.h"
#include "tcp_table.h"

namespace orveka::bridge {

PeerCheck peerOwner(const boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code failed;
  const auto local = socket.local_endpoint(failed);
  const auto remote = failed ? decltype(local)() : socket.remote_endpoint(failed);
  if (failed) return {PeerOwner::Unknown, "no peer address: " + failed.message()};
  const char* tableName = local.address().is_v6() ? "/proc/net/tcp6" : "/proc/net/tcp";
  const std::string table = procNetTcp(local.address().is_v6());
  if (table.empty()) return {PeerOwner::Unknown, std::string("cannot read ") + tableName};
  // The peer's socket: its local end is this connection's remote one, and the other way round.
  const std::optional<std::uint32_t> uid =
      tcpSocketOwner(table, tcpEndpointOf(remote), tcpEndpointOf(local));
  if (!uid) return {PeerOwner::Unknown, "the peer's socket is not in " + std::string(tableName)};
  return {*uid == geteuid() ? PeerOwner::SameUser : PeerOwner::OtherUser,
          "uid " + std::to_string(*uid), *uid};
}

bool systemNamesPeerOwners() {
  // /proc/net/tcp and tcp6 carry every socket's uid.
  return true;
}

}  // namespace orveka::bridge
