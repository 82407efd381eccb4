// The parts of the bridge's access rules that read the system and write the log: whose is a
// loopback peer (the /proc/net/tcp table), and log lines that show outside text escaped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <string>

#include "log_text.h"
#include "peer_owner.h"
#include "tcp_table.h"

namespace orveka::bridge {
namespace {

TcpEndpoint v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
  TcpEndpoint e;
  e.address = {a, b, c, d};
  e.port = port;
  return e;
}

TcpEndpoint loopback6(std::uint16_t port) {
  TcpEndpoint e;
  e.v6 = true;
  e.address[15] = 1;
  e.port = port;
  return e;
}

TEST(BridgePeer, TheOwnerIsTheUidOfTheLineWithBothEnds) {
  // As a little-endian machine prints it (the only kind the tests run on).
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n"
      "   0: 0100007F:B7B2 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000  0 1\n"
      "   1: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000     0  0 2\n"
      "   2: 0100007F:D431 0100007F:1F90 01 00000000:00000000 00:00000000 00000000 65534  0 3\n"
      "   3: garbage 0100007F:1F90 01 x x x 77\n"
      "   4: 0100007F:D432 0100007F:1F9 01 00000000:00000000 00:00000000 00000000    12  0 4\n"
      "   5: 0100007F:D433 0100007F:1F90 01 00000000:00000000 00:00000000 00000000 1x2  0 5\n";
  const TcpEndpoint server = v4(127, 0, 0, 1, 0x1F90);
  EXPECT_EQ(tcpSocketOwner(table, v4(127, 0, 0, 1, 0xD431), server), 65534u);
  EXPECT_EQ(tcpSocketOwner(table, server, v4(127, 0, 0, 1, 0xD431)), 0u);
  // A cut port, a uid that is no number, a port nobody has, another address: no owner.
  EXPECT_EQ(tcpSocketOwner(table, v4(127, 0, 0, 1, 0xD432), server), std::nullopt);
  EXPECT_EQ(tcpSocketOwner(table, v4(127, 0, 0, 1, 0xD433), server), std::nullopt);
  EXPECT_EQ(tcpSocketOwner(table, v4(127, 0, 0, 1, 0xD434), server), std::nullopt);
  EXPECT_EQ(tcpSocketOwner(table, v4(127, 0, 0, 2, 0xD431), server), std::nullopt);
  EXPECT_EQ(tcpSocketOwner("", server, server), std::nullopt);

  const std::string table6 =
      "  sl  local_address                         remote_address                        st "
      "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 00000000000000000000000001000000:9C40 00000000000000000000000001000000:B7B2 01 "
      "00000000:00000000 00:00000000 00000000  1001        0 7 1\n";
  EXPECT_EQ(tcpSocketOwner(table6, loopback6(0x9C40), loopback6(0xB7B2)), 1001u);
  // An IPv4 end never matches an IPv6 line of the same bytes.
  TcpEndpoint shaped = loopback6(0x9C40);
  shaped.v6 = false;
  EXPECT_EQ(tcpSocketOwner(table6, shaped, loopback6(0xB7B2)), std::nullopt);
}

// A real connection of this process, on each loopback address the machine has: its peer is the
// same user.
TEST(BridgePeer, ALoopbackConnectionOfThisProcessIsTheSameUser) {
  namespace asio = boost::asio;
  using tcp = asio::ip::tcp;
  asio::io_context io;
  int checked = 0;
  for (const char* address : {"127.0.0.1", "::1"}) {
    boost::system::error_code failed;
    tcp::acceptor acceptor(io);
    const tcp::endpoint where(asio::ip::make_address(address), 0);
    acceptor.open(where.protocol(), failed);
    if (!failed) acceptor.bind(where, failed);
    if (!failed) acceptor.listen(4, failed);
    if (failed) continue;  // no IPv6 here
    tcp::socket client(io);
    client.connect(acceptor.local_endpoint());
    tcp::socket served = acceptor.accept();
    const PeerCheck check = peerOwner(served);
    EXPECT_EQ(check.owner, PeerOwner::SameUser) << address << ": " << check.who;
    EXPECT_EQ(check.who, "uid " + std::to_string(geteuid()));
    ++checked;
  }
  EXPECT_GE(checked, 1);
}

TEST(BridgeLog, OutsideTextIsShownEscaped) {
  const struct {
    std::string in;
    std::string out;
  } table[] = {
      {"https://pos.example.com", "https://pos.example.com"},
      {"한글 서명", "한글 서명"},
      {"a\nb\r\tc\x1b[31m", "a\\u{000A}b\\u{000D}\\u{0009}c\\u{001B}[31m"},
      {"x\x7f", "x\\u{007F}"},
      {"\xc2\x85", "\\u{0085}"},  // NEL, a C1 control
      {"https://evil\xe2\x80\xae"
       "moc.elgoog",
       "https://evil\\u{202E}moc.elgoog"},
      {"\xe2\x81\xa6rtl\xe2\x81\xa9", "\\u{2066}rtl\\u{2069}"},
      {"\xe2\x80\x8b\xef\xbb\xbf", "\\u{200B}\\u{FEFF}"},
      {"\xe2\x80\xa8", "\\u{2028}"},
      {"\xf3\xa0\x80\x81", "\\u{E0001}"},
      {"C:\\pads", "C:\\\\pads"},
      {"\xff\xc0\xaf", "\\xFF\\xC0\\xAF"},  // not UTF-8; an overlong slash
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"cut \xe2\x80", "cut \\xE2\\x80"},
  };
  for (const auto& row : table) EXPECT_EQ(escapedForLog(row.in), row.out) << row.out;
}

}  // namespace
}  // namespace orveka::bridge
