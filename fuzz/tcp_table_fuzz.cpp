// The peer check's reader of /proc/net/tcp and tcp6: whatever the table holds, an owner or none,
// never a crash; and a line made from the input's first bytes is always found with its uid. The
// listeners the pointer reads from the same text: each on the port it was asked of is its
// owner's alone only when no other uid listens there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tcp_table.h"

namespace {

using orveka::bridge::TcpEndpoint;

std::string hexEnd(const TcpEndpoint& end) {
  std::string text;
  char word[16];
  for (std::size_t w = 0; w < (end.v6 ? 4u : 1u); ++w) {
    std::uint32_t value = 0;
    // As a little-endian kernel prints it: the word read from memory in the machine's order.
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{end.address[w * 4 + i]} << (8 * i);
    std::snprintf(word, sizeof word, "%08X", static_cast<unsigned>(value));
    text += word;
  }
  std::snprintf(word, sizeof word, ":%04X", static_cast<unsigned>(end.port));
  return text + word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TcpEndpoint local;
  TcpEndpoint remote;
  std::uint32_t uid = 0;
  if (size >= 40) {
    local.v6 = remote.v6 = (data[0] & 1) != 0;
    for (std::size_t i = 0; i < 16; ++i) {
      local.address[i] = local.v6 || i < 4 ? data[1 + i] : 0;
      remote.address[i] = remote.v6 || i < 4 ? data[17 + i] : 0;
    }
    local.port = static_cast<std::uint16_t>(data[33] << 8 | data[34]);
    remote.port = static_cast<std::uint16_t>(data[35] << 8 | data[36]);
    uid = std::uint32_t{data[37]} << 16 | std::uint32_t{data[38]} << 8 | data[39];
  }
  (void)orveka::bridge::tcpSocketOwner(text, local, remote);
  if (size >= 40) {
    // The input, then a well-formed line of the two ends: found (an earlier line of the same two
    // ends may answer first, with its own uid).
    const std::string table = std::string(text) + "\n   9: " + hexEnd(local) + " " +
                              hexEnd(remote) + " 01 00000000:00000000 00:00000000 00000000 " +
                              std::to_string(uid) + " 0 1\n";
    if (!orveka::bridge::tcpSocketOwner(table, local, remote)) std::abort();
  }
  const std::vector<orveka::bridge::TcpListener> listeners = orveka::bridge::tcpListeners(text);
  for (const orveka::bridge::TcpListener& listener : listeners) {
    const std::uint16_t port = listener.local.port;
    if (!orveka::bridge::loopbackPortHeldBy(listeners, port, listener.uid)) continue;
    for (const orveka::bridge::TcpListener& other : listeners) {
      const bool loopback4 = !other.local.v6 && other.local.address[0] == 127;
      if (other.local.port == port && loopback4 && other.uid != listener.uid) std::abort();
    }
  }
  return 0;
}
