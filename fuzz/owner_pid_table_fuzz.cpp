// The Windows peer check's reader of GetExtendedTcpTable's owner-PID tables: whatever the bytes,
// an owner or none, never a crash; and a row made from the input's first bytes, put after the
// input's whole rows, is always found, with an owner when it has one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "owner_pid_table.h"

namespace {

using orveka::bridge::OwnerPidTable;
using orveka::bridge::TcpEndpoint;

void word(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void end(std::vector<std::uint8_t>& out, const TcpEndpoint& e, bool v6, bool withScope) {
  out.insert(out.end(), e.address.begin(), e.address.begin() + (v6 ? 16 : 4));
  if (withScope) word(out, 0);
  out.insert(out.end(), {static_cast<std::uint8_t>(e.port >> 8),
                         static_cast<std::uint8_t>(e.port & 0xFF), 0, 0});
}

}  // namespace

// The input: a byte whose low bit picks the IPv6 table, 16 bytes of the local address and 16 of
// the remote (the first 4 of each for IPv4), the two ports and 3 bytes of a pid; then the table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 40;
  const std::span<const std::uint8_t> whole(data, size);
  TcpEndpoint local;
  TcpEndpoint remote;
  (void)orveka::bridge::tcpOwnerPid(whole, OwnerPidTable::V4, local, remote);
  (void)orveka::bridge::tcpOwnerPid(whole, OwnerPidTable::V6, local, remote);
  if (size < kHead) return 0;
  const bool v6 = (data[0] & 1) != 0;
  const OwnerPidTable kind = v6 ? OwnerPidTable::V6 : OwnerPidTable::V4;
  local.v6 = remote.v6 = v6;
  for (std::size_t i = 0; i < (v6 ? 16u : 4u); ++i) {
    local.address[i] = data[1 + i];
    remote.address[i] = data[17 + i];
  }
  local.port = static_cast<std::uint16_t>(data[33] << 8 | data[34]);
  remote.port = static_cast<std::uint16_t>(data[35] << 8 | data[36]);
  const std::uint32_t pid = std::uint32_t{data[37]} << 16 | std::uint32_t{data[38]} << 8 | data[39];
  const std::span<const std::uint8_t> table = whole.subspan(kHead);
  (void)orveka::bridge::tcpOwnerPid(table, kind, local, remote);

  // The table's whole rows, then the row of the two ends.
  const std::size_t rowSize = v6 ? 56 : 24;
  const std::size_t rows = table.size() < 4 ? 0 : (table.size() - 4) / rowSize;
  std::vector<std::uint8_t> grown;
  word(grown, static_cast<std::uint32_t>(rows + 1));
  if (rows > 0) grown.insert(grown.end(), table.begin() + 4, table.begin() + 4 + rows * rowSize);
  if (!v6) word(grown, 5);
  end(grown, local, v6, v6);
  end(grown, remote, v6, v6);
  if (v6) word(grown, 5);
  word(grown, pid);
  const auto found = orveka::bridge::tcpOwnerPid(grown, kind, local, remote);
  // An earlier row of the same two ends may answer first, with its own owner.
  if (!found || (pid != 0 && *found == 0)) std::abort();
  return 0;
}
