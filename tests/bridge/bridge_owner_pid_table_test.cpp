// The Windows peer check's reader of GetExtendedTcpTable's owner-PID tables, on tables made byte
// by byte as Windows lays them out (little-endian words, ports in network order).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "owner_pid_table.h"

namespace orveka::bridge {
namespace {

TcpEndpoint v4(std::uint8_t last, std::uint16_t port) {
  TcpEndpoint e;
  e.address = {127, 0, 0, last};
  e.port = port;
  return e;
}

TcpEndpoint v6(std::uint8_t last, std::uint16_t port) {
  TcpEndpoint e;
  e.v6 = true;
  e.address[15] = last;
  e.port = port;
  return e;
}

// ::ffff:127.0.0.<last>, a dual-stack socket's IPv4 peer.
TcpEndpoint mapped(std::uint8_t last, std::uint16_t port) {
  TcpEndpoint e;
  e.v6 = true;
  e.address[10] = e.address[11] = 0xFF;
  e.address[12] = 127;
  e.address[15] = last;
  e.port = port;
  return e;
}

void word(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A port's word: the port's two bytes in network order, then two bytes Windows leaves as they
// are (set here, so that a reader that looks at them is caught).
void port(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.insert(out.end(), {static_cast<std::uint8_t>(value >> 8),
                         static_cast<std::uint8_t>(value & 0xFF), 0xAB, 0xCD});
}

void address(std::vector<std::uint8_t>& out, const TcpEndpoint& end, std::size_t size) {
  out.insert(out.end(), end.address.begin(), end.address.begin() + static_cast<long>(size));
}

struct Row {
  TcpEndpoint local;
  TcpEndpoint remote;
  std::uint32_t pid;
};

constexpr std::uint32_t kEstablished = 5;

std::vector<std::uint8_t> table4(const std::vector<Row>& rows,
                                 std::optional<std::uint32_t> count = std::nullopt) {
  std::vector<std::uint8_t> out;
  word(out, count.value_or(static_cast<std::uint32_t>(rows.size())));
  for (const Row& row : rows) {
    word(out, kEstablished);
    address(out, row.local, 4);
    port(out, row.local.port);
    address(out, row.remote, 4);
    port(out, row.remote.port);
    word(out, row.pid);
  }
  return out;
}

std::vector<std::uint8_t> table6(const std::vector<Row>& rows, std::uint32_t scope = 0) {
  std::vector<std::uint8_t> out;
  word(out, static_cast<std::uint32_t>(rows.size()));
  for (const Row& row : rows) {
    address(out, row.local, 16);
    word(out, scope);
    port(out, row.local.port);
    address(out, row.remote, 16);
    word(out, scope);
    port(out, row.remote.port);
    word(out, kEstablished);
    word(out, row.pid);
  }
  return out;
}

TEST(BridgeOwnerPidTable, TheOwnerIsThePidOfTheRowWithBothEnds) {
  const TcpEndpoint server4 = v4(1, 47810);
  const TcpEndpoint client4 = v4(1, 50001);
  const TcpEndpoint server6 = v6(1, 47810);
  const TcpEndpoint client6 = v6(1, 50002);
  const std::vector<std::uint8_t> four = table4({
      {server4, TcpEndpoint{}, 100},  // the listener
      {server4, client4, 100},        // the bridge's end
      {client4, server4, 200},        // the peer's
      {v4(1, 50003), server4, 0},     // a peer whose socket names no owner
      {v4(1, 50004), server4, 0},     // closing, then the same ends again, live
      {v4(1, 50004), server4, 300},
  });
  // Wine's scope id of ::1 (4096), which Windows gives as 0: not compared.
  const std::vector<std::uint8_t> six = table6(
      {
          {server6, client6, 100},
          {client6, server6, 500},
          {mapped(1, 47811), mapped(1, 50006), 100},  // a dual-stack listener's end
          {mapped(1, 50006), mapped(1, 47811), 600},  // a dual-stack client
      },
      4096);
  const struct {
    const char* what;
    const std::vector<std::uint8_t>& table;
    OwnerPidTable kind;
    TcpEndpoint local;
    TcpEndpoint remote;
    std::optional<std::uint32_t> pid;
  } cases[] = {
      {"IPv4 peer", four, OwnerPidTable::V4, client4, server4, 200},
      {"IPv4, the other way round", four, OwnerPidTable::V4, server4, client4, 100},
      {"pid 0", four, OwnerPidTable::V4, v4(1, 50003), server4, 0},
      {"a closing row and a live one", four, OwnerPidTable::V4, v4(1, 50004), server4, 300},
      {"no such port", four, OwnerPidTable::V4, v4(1, 50009), server4, std::nullopt},
      {"another address", four, OwnerPidTable::V4, v4(2, 50001), server4, std::nullopt},
      {"only the local end", four, OwnerPidTable::V4, client4, v4(1, 47811), std::nullopt},
      {"v4-mapped ends in the IPv4 table", four, OwnerPidTable::V4, mapped(1, 50001),
       mapped(1, 47810), 200},
      {"IPv6 peer", six, OwnerPidTable::V6, client6, server6, 500},
      {"IPv6, the other way round", six, OwnerPidTable::V6, server6, client6, 100},
      {"a dual-stack client for an IPv4 peer", six, OwnerPidTable::V6, v4(1, 50006), v4(1, 47811),
       600},
      {"an IPv4 peer in no IPv6 row", six, OwnerPidTable::V6, client4, server4, std::nullopt},
      {"::1 is no IPv4 address", six, OwnerPidTable::V6, v4(1, 50002), v4(1, 47810), std::nullopt},
      {"the IPv4 table read as IPv6", four, OwnerPidTable::V6, client4, server4, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tcpOwnerPid(c.table, c.kind, c.local, c.remote), c.pid) << c.what;
  }
}

TEST(BridgeOwnerPidTable, ACountBeyondTheBytesReadsTheWholeRowsOnly) {
  const TcpEndpoint server = v4(1, 47810);
  std::vector<std::uint8_t> table =
      table4({{v4(1, 50001), server, 200}, {v4(1, 50002), server, 300}}, 1000000);
  EXPECT_EQ(tcpOwnerPid(table, OwnerPidTable::V4, v4(1, 50002), server), 300u);
  table.pop_back();  // the second row cut in its pid
  EXPECT_EQ(tcpOwnerPid(table, OwnerPidTable::V4, v4(1, 50002), server), std::nullopt);
  EXPECT_EQ(tcpOwnerPid(table, OwnerPidTable::V4, v4(1, 50001), server), 200u);
  // A count of 0 reads no row; fewer than the count's own 4 bytes, none either.
  EXPECT_EQ(tcpOwnerPid(table4({{v4(1, 50001), server, 200}}, 0), OwnerPidTable::V4, v4(1, 50001),
                        server),
            std::nullopt);
  const std::vector<std::uint8_t> cut = {1, 0, 0};
  EXPECT_EQ(tcpOwnerPid(cut, OwnerPidTable::V4, v4(1, 50001), server), std::nullopt);
  EXPECT_EQ(tcpOwnerPid({}, OwnerPidTable::V6, v6(1, 1), v6(1, 2)), std::nullopt);
}

}  // namespace
}  // namespace orveka::bridge
