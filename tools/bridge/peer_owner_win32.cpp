// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <optional>
#include <vector>

#include "owner_pid_table.h"
#include "peer_owner.h"
#include "peer_owner_win32.h"
#include "socket_ends.h"

namespace orveka::bridge {
namespace {

// A table of a busy host's sockets is a few MiB at most; more is not asked for. The first try's
// room holds a till's thousand sockets: one call, where asking the size first would be two (each
// from 60 ms to seconds under Wine, as the host's load goes).
constexpr DWORD kTableBytesMax = 64 * 1024 * 1024;
constexpr DWORD kTableBytesFirst = 64 * 1024;

// The system's table of one family's TCP sockets with their owner processes; empty when it
// cannot be had. The table may grow between a try and the next: a few tries.
std::vector<std::uint8_t> ownerPidTable(ULONG family) {
  DWORD size = kTableBytesFirst;
  std::vector<std::uint8_t> table;
  for (int attempt = 0; attempt < 4; ++attempt) {
    table.assign(size, 0);
    const DWORD result =
        GetExtendedTcpTable(table.data(), &size, FALSE, family, TCP_TABLE_OWNER_PID_ALL, 0);
    if (result == NO_ERROR) {
      table.resize(std::min<std::size_t>(size, table.size()));
      return table;
    }
    if (result != ERROR_INSUFFICIENT_BUFFER || size == 0 || size > kTableBytesMax) return {};
    size += size / 4 + 1024;  // room for the sockets opened meanwhile
  }
  return {};
}

}  // namespace

PeerCheck peerOwnerFromTable(const boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code failed;
  const auto local = socket.local_endpoint(failed);
  const auto remote = failed ? decltype(local)() : socket.remote_endpoint(failed);
  if (failed) return {PeerOwner::Unknown, "no peer address: " + failed.message()};
  // The peer's socket: its local end is this connection's remote one, and the other way round.
  // An IPv4 peer is in the IPv4 table, or in the IPv6 one as a dual-stack socket; a socket is in
  // one table only, so the first with the row answers.
  const TcpEndpoint peer = tcpEndpointOf(remote);
  const TcpEndpoint ours = tcpEndpointOf(local);
  const bool onlyIpv6 = remote.address().is_v6() && !remote.address().to_v6().is_v4_mapped();
  std::optional<std::uint32_t> pid;
  bool readSome = false;
  for (const auto& [family, kind] : {std::pair{ULONG{AF_INET}, OwnerPidTable::V4},
                                     std::pair{ULONG{AF_INET6}, OwnerPidTable::V6}}) {
    if (onlyIpv6 && kind == OwnerPidTable::V4) continue;
    const std::vector<std::uint8_t> table = ownerPidTable(family);
    readSome = readSome || !table.empty();
    pid = tcpOwnerPid(table, kind, peer, ours);
    if (pid) break;
  }
  if (!readSome) return {PeerOwner::Unknown, "the system's table of TCP sockets cannot be read"};
  if (!pid) return {PeerOwner::Unknown, "the peer's socket is not in the system's table"};
  if (*pid == 0) {
    return {PeerOwner::Unknown, "the system names no owner process of the peer's socket (pid 0)"};
  }
  return processOwner(*pid);
}

bool systemNamesPeerOwners() {
  static const bool named = [] {
    namespace asio = boost::asio;
    using tcp = asio::ip::tcp;
    // A connection of this process to itself: its peer is this process, whose user is the
    // bridge's. Nothing is waited for beyond the loopback's own handshake: the connection is in
    // the listener's queue before connect returns, and accept takes it from there.
    asio::io_context io;
    for (const auto& address : {asio::ip::address(asio::ip::address_v4::loopback()),
                                asio::ip::address(asio::ip::address_v6::loopback())}) {
      boost::system::error_code failed;
      tcp::acceptor acceptor(io);
      const tcp::endpoint where(address, 0);
      acceptor.open(where.protocol(), failed);
      if (!failed) acceptor.bind(where, failed);
      if (!failed) acceptor.listen(1, failed);
      tcp::socket client(io);
      if (!failed) client.connect(acceptor.local_endpoint(), failed);
      tcp::socket served(io);
      if (!failed) acceptor.accept(served, failed);
      if (failed) continue;
      return peerOwnerFromTable(served).owner != PeerOwner::Unknown;
    }
    // No connection to ask about: the rule stays as where owners are named (Unknown refused).
    return true;
  }();
  return named;
}

PeerCheck peerOwner(const boost::asio::ip::tcp::socket& socket) {
  // Where no socket has an owner, the table is not read for each connection: one read took up
  // to 1.8 s under Wine, on the network thread.
  if (!systemNamesPeerOwners()) {
    return {PeerOwner::Unknown, "the system names no owner process of a loopback socket"};
  }
  return peerOwnerFromTable(socket);
}

}  // namespace orveka::bridge
