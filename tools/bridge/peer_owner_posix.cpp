#include <unistd.h>

#include <fstream>
#include <iterator>

#include "peer_owner.h"
#include "socket_ends.h"
#include "tcp_table.h"

namespace orveka::bridge {
namespace {

// A table of a busy host's sockets is a few MiB at most; more is read no further.
constexpr std::size_t kTableBytesMax = 64 * 1024 * 1024;

}  // namespace

PeerCheck peerOwner(const boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code failed;
  const auto local = socket.local_endpoint(failed);
  const auto remote = failed ? decltype(local)() : socket.remote_endpoint(failed);
  if (failed) return {PeerOwner::Unknown, "no peer address: " + failed.message()};
  const char* tableName = local.address().is_v6() ? "/proc/net/tcp6" : "/proc/net/tcp";
  std::ifstream file(tableName, std::ios::binary);
  std::string table;
  if (file) {
    std::istreambuf_iterator<char> it(file);
    const std::istreambuf_iterator<char> end;
    for (; it != end && table.size() < kTableBytesMax; ++it) table.push_back(*it);
  }
  if (table.empty()) return {PeerOwner::Unknown, std::string("cannot read ") + tableName};
  // The peer's socket: its local end is this connection's remote one, and the other way round.
  const std::optional<std::uint32_t> uid =
      tcpSocketOwner(table, tcpEndpointOf(remote), tcpEndpointOf(local));
  if (!uid) return {PeerOwner::Unknown, "the peer's socket is not in " + std::string(tableName)};
  return {*uid == geteuid() ? PeerOwner::SameUser : PeerOwner::OtherUser,
          "uid " + std::to_string(*uid)};
}

bool systemNamesPeerOwners() {
  // /proc/net/tcp and tcp6 carry every socket's uid.
  return true;
}

}  // namespace orveka::bridge
