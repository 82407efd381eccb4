#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orveka::bridge {

// One end of a TCP connection: the address's bytes in network order (4 of them for IPv4, 16
// for IPv6) and the port.
struct TcpEndpoint {
  std::array<std::uint8_t, 16> address{};
  bool v6 = false;
  std::uint16_t port = 0;
  bool operator==(const TcpEndpoint&) const = default;
};

// The owner (uid) of the socket whose local end is `local` and remote end `remote`, from the
// text of Linux's /proc/net/tcp or /proc/net/tcp6 (its heading line first). The kernel prints
// each 32-bit word of an address in the machine's byte order, so the text is read in this
// machine's. nullopt when no line has both ends; a line that does not parse is passed over.
// Pure: for the peer check of the bridge and its fuzz target.
std::optional<std::uint32_t> tcpSocketOwner(std::string_view table, const TcpEndpoint& local,
                                            const TcpEndpoint& remote);

// A socket in the LISTEN state (0A) and its owner.
struct TcpListener {
  TcpEndpoint local;
  std::uint32_t uid = 0;
  bool operator==(const TcpListener&) const = default;
};

// The listening sockets of such a table, in its order; lines that do not parse are passed over.
// Pure, as tcpSocketOwner.
std::vector<TcpListener> tcpListeners(std::string_view table);

// Whether user `uid` holds the loopback port `port` alone: a socket of theirs listens on
// 127.0.0.1:port, and every socket listening on that port of a loopback or wildcard address
// (IPv4 or IPv6) is theirs, so that a client sent to 127.0.0.1 or [::1] reaches them and nobody
// else.
bool loopbackPortHeldBy(const std::vector<TcpListener>& listeners, std::uint16_t port,
                        std::uint32_t uid);

// The users who listen on the loopback port `port` (a loopback or wildcard address, IPv4 or
// IPv6), in ascending order, when one socket at least does and none of them is `uid`'s: the port
// is other users' alone. nullopt when nobody listens there or `uid` is among them.
std::optional<std::vector<std::uint32_t>> loopbackPortHeldByOthers(
    const std::vector<TcpListener>& listeners, std::uint16_t port, std::uint32_t uid);

}  // namespace orveka::bridge
