#include "owner_pid_table.h"

#include <algorithm>

namespace orveka::bridge {
namespace {

std::uint32_t littleWord(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}

// One address the way the peer check compares it: IPv4 as its 4 bytes, a v4-mapped IPv6 address
// as the IPv4 address it maps, any other IPv6 address as its 16 bytes.
TcpEndpoint comparable(const TcpEndpoint& end) {
  TcpEndpoint out = end;
  if (!end.v6) {
    std::fill(out.address.begin() + 4, out.address.end(), std::uint8_t{0});
    return out;
  }
  const bool mapped = std::all_of(end.address.begin(), end.address.begin() + 10,
                                  [](std::uint8_t b) { return b == 0; }) &&
                      end.address[10] == 0xFF && end.address[11] == 0xFF;
  if (!mapped) return out;
  out.v6 = false;
  std::copy(end.address.begin() + 12, end.address.end(), out.address.begin());
  std::fill(out.address.begin() + 4, out.address.end(), std::uint8_t{0});
  return out;
}

// An address of `size` bytes at `at` and the port in the first two bytes of the word at `port`.
TcpEndpoint endAt(const std::uint8_t* at, std::size_t size, const std::uint8_t* port) {
  TcpEndpoint end;
  end.v6 = size == 16;
  std::copy(at, at + size, end.address.begin());
  end.port = static_cast<std::uint16_t>(port[0] << 8 | port[1]);
  return comparable(end);
}

struct RowShape {
  std::size_t size;
  std::size_t addressSize;
  std::size_t localAddress, localPort, remoteAddress, remotePort, pid;
};

// MIB_TCPROW_OWNER_PID: state, local address, local port, remote address, remote port, pid.
constexpr RowShape kRow4{24, 4, 4, 8, 12, 16, 20};
// MIB_TCP6ROW_OWNER_PID: local address, scope, port; remote address, scope, port; state, pid.
constexpr RowShape kRow6{56, 16, 0, 20, 24, 44, 52};

}  // namespace

std::optional<std::uint32_t> tcpOwnerPid(std::span<const std::uint8_t> table, OwnerPidTable kind,
                                         const TcpEndpoint& local, const TcpEndpoint& remote) {
  if (table.size() < 4) return std::nullopt;
  const RowShape& shape = kind == OwnerPidTable::V4 ? kRow4 : kRow6;
  const std::size_t rows =
      std::min<std::size_t>(littleWord(table.data()), (table.size() - 4) / shape.size);
  const TcpEndpoint wantedLocal = comparable(local);
  const TcpEndpoint wantedRemote = comparable(remote);
  std::optional<std::uint32_t> found;
  for (std::size_t i = 0; i < rows; ++i) {
    const std::uint8_t* row = table.data() + 4 + i * shape.size;
    if (endAt(row + shape.localAddress, shape.addressSize, row + shape.localPort) != wantedLocal ||
        endAt(row + shape.remoteAddress, shape.addressSize, row + shape.remotePort) !=
            wantedRemote) {
      continue;
    }
    found = littleWord(row + shape.pid);
    if (*found != 0) return found;
  }
  return found;
}

}  // namespace orveka::bridge
