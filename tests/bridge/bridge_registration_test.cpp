// A shared host's registrations: the text of a registration, who holds a loopback port by the
// kernel's table, and the folder itself with real files and a real listener.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "port_registry.h"
#include "registration_text.h"
#include "tcp_table.h"

namespace orveka::bridge {
namespace {

TEST(BridgeRegistration, OnlyAWellFormedPortIsRead) {
  const struct {
    std::string text;
    std::optional<std::uint16_t> port;
  } table[] = {
      {"port=47811\n", 47811},
      {"port=1024", 1024},
      {"port=65535\n", 65535},
      {"port=1023\n", std::nullopt},  // a port no ordinary user listens on
      {"port=65536\n", std::nullopt},
      {"port=099999\n", std::nullopt},
      {"port=04781\n", std::nullopt},
      {"port=+4781\n", std::nullopt},
      {"port= 4781\n", std::nullopt},
      {"port=4781\n\n", std::nullopt},
      {"port=4781\r\n", std::nullopt},
      {"port=\n", std::nullopt},
      {"Port=4781\n", std::nullopt},
      {"port=4781\nport=5000\n", std::nullopt},
      {std::string("port=4781\0", 10), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : table) EXPECT_EQ(registeredPort(row.text), row.port) << row.text;
  EXPECT_EQ(registeredPort(registrationText(47811)), 47811);
}

TEST(BridgeRegistration, APortIsHeldByOneUserOnlyWhenEveryLoopbackListenerOnItIsTheirs) {
  // Port 0xBA30 (47664): user 1001 on 127.0.0.1; 0xBA31: 1001 on 127.0.0.1 and user 0 on
  // [::1]; 0xBA32: 1001 on [::1] only; 0xBA33: user 0 on 127.0.0.1, 1001 connected from it
  // (not a listener); 0xBA34: 1001 on 127.0.0.1 and on the IPv6 wildcard.
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n"
      "   0: 0100007F:BA30 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 0 1\n"
      "   1: 0100007F:BA31 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 0 2\n"
      "   2: 0100007F:BA33 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0 0 3\n"
      "   3: 0100007F:BA33 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1001 0 4\n"
      "   4: 0100007F:BA34 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 0 5\n"
      "   5: 0100007F:BA35 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1x01 0 6\n";
  const std::string table6 =
      "  sl  local_address                         remote_address                        st\n"
      "   0: 00000000000000000000000001000000:BA31 00000000000000000000000000000000:0000 0A "
      "00000000:00000000 00:00000000 00000000     0 0 7\n"
      "   1: 00000000000000000000000001000000:BA32 00000000000000000000000000000000:0000 0A "
      "00000000:00000000 00:00000000 00000000  1001 0 8\n"
      "   2: 00000000000000000000000000000000:BA34 00000000000000000000000000000000:0000 0A "
      "00000000:00000000 00:00000000 00000000  1001 0 9\n";
  std::vector<TcpListener> listeners = tcpListeners(table);
  ASSERT_EQ(listeners.size(), 4u);  // the connected socket and the bad uid are no listeners
  EXPECT_EQ(listeners[0].uid, 1001u);
  EXPECT_EQ(listeners[0].local.port, 0xBA30);
  const std::vector<TcpListener> listeners6 = tcpListeners(table6);
  ASSERT_EQ(listeners6.size(), 3u);
  EXPECT_TRUE(listeners6[0].local.v6);
  listeners.insert(listeners.end(), listeners6.begin(), listeners6.end());

  EXPECT_TRUE(loopbackPortHeldBy(listeners, 0xBA30, 1001));
  EXPECT_FALSE(loopbackPortHeldBy(listeners, 0xBA30, 0));
  EXPECT_FALSE(loopbackPortHeldBy(listeners, 0xBA31, 1001));  // [::1] is another user's
  EXPECT_FALSE(loopbackPortHeldBy(listeners, 0xBA32, 1001));  // not on 127.0.0.1
  EXPECT_FALSE(loopbackPortHeldBy(listeners, 0xBA33, 1001));
  EXPECT_TRUE(loopbackPortHeldBy(listeners, 0xBA33, 0));
  EXPECT_TRUE(loopbackPortHeldBy(listeners, 0xBA34, 1001));
  EXPECT_FALSE(loopbackPortHeldBy(listeners, 0xBA35, 1001));
  EXPECT_FALSE(loopbackPortHeldBy({}, 0xBA30, 1001));

  // Other users' alone (a bridge given no port picks one of its own): every listener on the
  // port someone else's, each named once.
  using Holders = std::optional<std::vector<std::uint32_t>>;
  const struct {
    std::uint16_t port;
    std::uint32_t uid;
    Holders holders;
  } others[] = {
      {0xBA30, 0, std::vector<std::uint32_t>{1001}},
      {0xBA30, 1001, std::nullopt},  // this user's own
      {0xBA31, 7, std::vector<std::uint32_t>{0, 1001}},
      {0xBA31, 0, std::nullopt},  // this user holds [::1]: a second bridge of theirs
      {0xBA32, 0, std::vector<std::uint32_t>{1001}},
      {0xBA33, 1001, std::vector<std::uint32_t>{0}},  // its connected socket is no listener
      {0xBA34, 0, std::vector<std::uint32_t>{1001}},  // 127.0.0.1 and the IPv6 wildcard
      {0xBA35, 0, std::nullopt},                      // nobody listens there
  };
  for (const auto& row : others) {
    EXPECT_EQ(loopbackPortHeldByOthers(listeners, row.port, row.uid), row.holders)
        << std::hex << row.port << std::dec << " for uid " << row.uid;
  }
}

// A folder of the test's own, sticky as the package makes /run/orveka-bridge.
class BridgeRegistrationFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/orveka-registry-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    ASSERT_EQ(chmod(name, 01777), 0);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::vector<std::filesystem::path> files() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      found.push_back(entry.path());
    }
    return found;
  }

  void write(const std::string& name, const std::string& text) const {
    std::ofstream(folder_ + "/" + name) << text;
  }

  std::string folder_;
};

TEST_F(BridgeRegistrationFolder, ARegistrationIsPointedToWhileItsUserListensOnThePort) {
  namespace asio = boost::asio;
  asio::io_context io;
  asio::ip::tcp::acceptor listener(io, {asio::ip::make_address("127.0.0.1"), 0});
  const std::uint16_t port = listener.local_endpoint().port();
  PeerCheck me{PeerOwner::OtherUser, "uid " + std::to_string(geteuid()), geteuid()};
  std::string why;
  EXPECT_EQ(pointerPortFor(folder_, me, &why), std::nullopt);
  EXPECT_NE(why.find("no registration"), std::string::npos) << why;

  std::string note;
  {
    const std::unique_ptr<PortRegistration> registration = registerPort(folder_, port, &note);
    ASSERT_TRUE(registration) << note;
    ASSERT_EQ(files().size(), 1u);
    const std::filesystem::path file = files().front();
    EXPECT_EQ(file.filename().string().substr(0, 7), "bridge.");
    EXPECT_EQ(registration->path(), file.string());
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(info.st_uid, geteuid());
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "port=" + std::to_string(port) + "\n");

    EXPECT_EQ(pointerPortFor(folder_, me, &why), port) << why;
    // Nobody else's: a file of this user's port is no pointer for another uid.
    const PeerCheck other{PeerOwner::OtherUser, "uid 4242", 4242};
    EXPECT_EQ(pointerPortFor(folder_, other, &why), std::nullopt);
    // Links, and files of other names, are passed over whatever they hold.
    write("elsewhere", "port=" + std::to_string(port) + "\n");
    std::filesystem::create_symlink(folder_ + "/elsewhere", folder_ + "/bridge.link");
    std::filesystem::create_directory(folder_ + "/bridge.folder");
    EXPECT_EQ(pointerPortFor(folder_, me, &why), port) << why;

    // The listener gone (a bridge killed, its file left): no pointer to the port.
    listener.close();
    EXPECT_EQ(pointerPortFor(folder_, me, &why), std::nullopt);
    EXPECT_NE(why.find("does not listen"), std::string::npos) << why;
  }
  // Removed with the registration; the files it did not make stay.
  std::set<std::string> left;
  for (const auto& file : files()) left.insert(file.filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"bridge.folder", "bridge.link", "elsewhere"}));
}

TEST_F(BridgeRegistrationFolder, NoFolderOrAnUnsafeOneRegistersNothing) {
  std::string note;
  EXPECT_FALSE(registerPort(folder_ + "/missing", 47811, &note));
  EXPECT_NE(note.find("No such file"), std::string::npos) << note;
  // Writable by everyone but not sticky: anyone could remove or replace the file.
  ASSERT_EQ(chmod(folder_.c_str(), 0777), 0);
  note.clear();
  EXPECT_FALSE(registerPort(folder_, 47811, &note));
  EXPECT_NE(note.find("not sticky"), std::string::npos) << note;
  // A link to a folder is not followed.
  std::filesystem::create_directory_symlink(folder_, folder_ + "-link");
  note.clear();
  EXPECT_FALSE(registerPort(folder_ + "-link", 47811, &note));
  std::filesystem::remove(folder_ + "-link");
  EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace orveka::bridge
