/*
 * Turns the text of a socket table into endpoints, states and owners, and answers who holds a
 * connection or a loopback port. Each line is split and parsed strictly, then handed whole to a
 * callback or dropped, so the searches see complete records only. The two port checks read no
 * text: they work on a list of listeners gathered beforehand. Nothing is kept between calls.
 */
#include "tcp_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orveka::bridge {
namespace {

std::optional<std::uint32_t> hexNumber(std::string_view text) {
  // Eight digits fill 32 bits exactly, so the shifts below never push a digit out.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::optional<std::uint32_t> decimalNumber(std::string_view text) {
  // Ten digits make 9999999999 at most, which 64 bits hold with room; the check after the loop
  // then refuses what 32 bits cannot hold, such as 4294967296.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// "0100007F:1F90" (IPv4) or 32 hexadecimal digits, a colon and the port (IPv6).
std::optional<TcpEndpoint> endpointOf(std::string_view text) {
  const std::size_t colon = text.find(':');
  // A missing colon gives npos, which is neither length, so it is refused here as well.
  if (colon != 8 && colon != 32) return std::nullopt;
  // Leaves exactly four digits for the port (8 + 5 = 13 characters for IPv4), so its value fits
  // the 16-bit cast below.
  if (text.size() != colon + 5) return std::nullopt;
  TcpEndpoint endpoint;
  endpoint.v6 = colon == 32;
  for (std::size_t word = 0; word * 8 < colon; ++word) {
    const std::optional<std::uint32_t> value = hexNumber(text.substr(word * 8, 8));
    if (!value) return std::nullopt;
    // The word as the kernel holds it: its bytes in memory are the address's in network order.
    std::uint32_t stored = *value;
    if constexpr (std::endian::native == std::endian::big) {
      stored =
          (stored >> 24) | ((stored >> 8) & 0xFF00u) | ((stored << 8) & 0xFF0000u) | (stored << 24);
    }
    // Lowest byte first: 0x0100007F gives 7F, 00, 00, 01, which is 127.0.0.1.
    for (std::size_t i = 0; i < 4; ++i) {
      endpoint.address[word * 4 + i] = static_cast<std::uint8_t>(stored >> (8 * i));
    }
  }
  const std::optional<std::uint32_t> port = hexNumber(text.substr(colon + 1));
  if (!port) return std::nullopt;
  endpoint.port = static_cast<std::uint16_t>(*port);
  return endpoint;
}

// One line's parts: its two ends, its state and its owner; nullopt when it does not parse (the
// heading line among them).
struct TableLine {
  TcpEndpoint local;
  TcpEndpoint remote;
  std::uint32_t state = 0;
  std::uint32_t uid = 0;
};

std::optional<TableLine> lineOf(std::string_view line) {
  // sl, local_address, rem_address, st, tx_queue:rx_queue, tr:tm->when, retrnsmt, uid, ...
  std::array<std::string_view, 8> fields{};
  std::size_t count = 0;
  std::size_t from = 0;
  while (count < fields.size()) {
    from = line.find_first_not_of(" \t", from);
    if (from == std::string_view::npos) break;
    // The last field may have no blank after it: the npos found then becomes the line's length.
    const std::size_t to = std::min(line.find_first_of(" \t", from), line.size());
    fields[count++] = line.substr(from, to - from);
    from = to;
  }
  // A row opens with its number and a colon, such as "0:", while the heading's "sl" has no colon
  // and is refused here.
  if (count < fields.size() || fields[0].empty() || fields[0].back() != ':') return std::nullopt;
  const std::optional<TcpEndpoint> local = endpointOf(fields[1]);
  const std::optional<TcpEndpoint> remote = endpointOf(fields[2]);
  const std::optional<std::uint32_t> state =
      fields[3].size() == 2 ? hexNumber(fields[3]) : std::nullopt;
  const std::optional<std::uint32_t> uid = decimalNumber(fields[7]);
  if (!local || !remote || !state || !uid) return std::nullopt;
  return TableLine{*local, *remote, *state, *uid};
}

// Calls `take` with each line that parses, until it returns true.
template <typename Take>
void eachLine(std::string_view table, Take take) {
  std::size_t at = 0;
  while (at < table.size()) {
    const std::size_t end = std::min(table.find('\n', at), table.size());
    const std::optional<TableLine> line = lineOf(table.substr(at, end - at));
    // Without a final newline this lands one past the table's size, which the loop's condition
    // takes as the end.
    at = end + 1;
    if (line && take(*line)) return;
  }
}

constexpr std::uint32_t kListenState = 0x0A;

bool loopbackOrWildcard(const TcpEndpoint& end) {
  const auto& a = end.address;
  if (!end.v6) return a[0] == 127 || (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0);
  bool zeroTo14 = true;
  for (std::size_t i = 0; i < 15; ++i) zeroTo14 = zeroTo14 && a[i] == 0;
  if (zeroTo14 && (a[15] == 0 || a[15] == 1)) return true;  // :: and ::1
  // ::ffff:127.x.y.z and ::ffff:0.0.0.0, the IPv4 addresses as a dual-stack socket has them.
  bool mapped = a[10] == 0xFF && a[11] == 0xFF;
  for (std::size_t i = 0; i < 10; ++i) mapped = mapped && a[i] == 0;
  return mapped && (a[12] == 127 || (a[12] == 0 && a[13] == 0 && a[14] == 0 && a[15] == 0));
}

}  // namespace

std::optional<std::uint32_t> tcpSocketOwner(std::string_view table, const TcpEndpoint& local,
                                            const TcpEndpoint& remote) {
  std::optional<std::uint32_t> owner;
  eachLine(table, [&](const TableLine& line) {
    // The comparison covers family, port and all 16 bytes, so a plain IPv4 address never equals
    // its mapped IPv6 form.
    if (line.local != local || line.remote != remote) return false;
    owner = line.uid;
    return true;
  });
  return owner;
}

std::vector<TcpListener> tcpListeners(std::string_view table) {
  std::vector<TcpListener> listeners;
  eachLine(table, [&](const TableLine& line) {
    if (line.state == kListenState) listeners.push_back({line.local, line.uid});
    // False keeps eachLine going to the end of the table.
    return false;
  });
  return listeners;
}

bool loopbackPortHeldBy(const std::vector<TcpListener>& listeners, std::uint16_t port,
                        std::uint32_t uid) {
  bool ownV4 = false;
  for (const TcpListener& listener : listeners) {
    const TcpEndpoint& end = listener.local;
    if (end.port != port || !loopbackOrWildcard(end)) continue;
    if (listener.uid != uid) return false;
    if (!end.v6 && end.address[0] == 127 && end.address[1] == 0 && end.address[2] == 0 &&
        end.address[3] == 1) {
      ownV4 = true;
    }
  }
  return ownV4;
}

// Not the opposite of loopbackPortHeldBy: a port that uid shares with another user gives false
// there and nullopt here.
std::optional<std::vector<std::uint32_t>> loopbackPortHeldByOthers(
    const std::vector<TcpListener>& listeners, std::uint16_t port, std::uint32_t uid) {
  std::vector<std::uint32_t> holders;
  for (const TcpListener& listener : listeners) {
    if (listener.local.port != port || !loopbackOrWildcard(listener.local)) continue;
    if (listener.uid == uid) return std::nullopt;
    holders.push_back(listener.uid);
  }
  if (holders.empty()) return std::nullopt;
  // unique removes equal neighbours only, so the sort must come first: 1001, 0, 1001 becomes 0,
  // 1001.
  std::sort(holders.begin(), holders.end());
  holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
  return holders;
}

}  // namespace orveka::bridge
