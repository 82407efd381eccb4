// Whose is a loopback peer, on Windows: the owner process GetExtendedTcpTable gives for the peer's
// socket, and that process's token user. Every process under Wine is the one user's (a second
// Windows user cannot be made there), so the other user's side is not reached here.
// clang-format off
#include <winsock2.h>  // before windows.h, as Boost.Asio's headers need
#include <windows.h>
// clang-format on

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <iostream>
#include <string>

#include "peer_owner.h"
#include "peer_owner_win32.h"

namespace orveka::bridge {
namespace {

TEST(WinePeerOwner, AProcessOfThisUserIsTheSameUserAndNoProcessUnknown) {
  const PeerCheck self = processOwner(GetCurrentProcessId());
  EXPECT_EQ(self.owner, PeerOwner::SameUser) << self.who;
  EXPECT_EQ(self.who.rfind("pid " + std::to_string(GetCurrentProcessId()) + " (S-1-", 0), 0u)
      << self.who;

  // Another process of the user: this program again, held before it runs anything.
  wchar_t program[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
  std::wstring line = L"\"" + std::wstring(program) + L"\" --gtest_list_tests";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                             nullptr, nullptr, &startup, &child));
  const PeerCheck other = processOwner(child.dwProcessId);
  EXPECT_EQ(other.owner, PeerOwner::SameUser) << other.who;
  TerminateProcess(child.hProcess, 0);
  EXPECT_EQ(WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  // A process id no process has (Windows's are multiples of 4, and far smaller).
  const PeerCheck gone = processOwner(0xFFFFFFF0u);
  EXPECT_EQ(gone.owner, PeerOwner::Unknown) << gone.who;

  const PeerCheck none = processOwner(0);
  EXPECT_EQ(none.owner, PeerOwner::Unknown);
  EXPECT_EQ(none.who, "the system names no owner process (pid 0)");
}

// A real connection of this process, on each loopback address and through a dual-stack listener:
// the peer's row is found in the system's table; where the system names its owner it is this
// process's user, and where it does not (Wine 8 gives pid 0 for every socket) the table's check
// says so, and the bridge's, having seen it once, reads the table no more.
TEST(WinePeerOwner, ALoopbackConnectionOfThisProcessIsTheSameUserWhereOwnersAreNamed) {
  namespace asio = boost::asio;
  using tcp = asio::ip::tcp;
  asio::io_context io;
  const bool named = systemNamesPeerOwners();
  std::cout << "the system names loopback owners: " << (named ? "yes" : "no") << "\n";
  const struct {
    const char* listen;
    const char* connect;
  } shapes[] = {{"127.0.0.1", "127.0.0.1"}, {"::1", "::1"}, {"::", "127.0.0.1"}};
  int checked = 0;
  for (const auto& shape : shapes) {
    boost::system::error_code failed;
    tcp::acceptor acceptor(io);
    const tcp::endpoint where(asio::ip::make_address(shape.listen), 0);
    acceptor.open(where.protocol(), failed);
    if (!failed && where.address().is_v6()) {
      acceptor.set_option(asio::ip::v6_only(where.address().is_loopback()), failed);
    }
    if (!failed) acceptor.bind(where, failed);
    if (!failed) acceptor.listen(4, failed);
    ASSERT_FALSE(failed) << shape.listen << ": " << failed.message();
    tcp::socket client(io);
    client.connect(
        tcp::endpoint(asio::ip::make_address(shape.connect), acceptor.local_endpoint().port()));
    tcp::socket served = acceptor.accept();
    const PeerCheck check = peerOwnerFromTable(served);
    const PeerCheck bridgeCheck = peerOwner(served);
    std::cout << shape.connect << " to " << shape.listen << ": " << check.who << "\n";
    if (named) {
      EXPECT_EQ(check.owner, PeerOwner::SameUser) << shape.listen << ": " << check.who;
      EXPECT_EQ(check.who.rfind("pid " + std::to_string(GetCurrentProcessId()) + " ", 0), 0u)
          << check.who;
      EXPECT_EQ(bridgeCheck.who, check.who);
    } else {
      // The row is there, without its owner.
      EXPECT_EQ(check.owner, PeerOwner::Unknown) << shape.listen;
      EXPECT_EQ(check.who, "the system names no owner process of the peer's socket (pid 0)")
          << shape.listen;
      EXPECT_EQ(bridgeCheck.owner, PeerOwner::Unknown);
      EXPECT_EQ(bridgeCheck.who, "the system names no owner process of a loopback socket");
    }
    ++checked;
  }
  EXPECT_EQ(checked, 3);
}

}  // namespace
}  // namespace orveka::bridge
