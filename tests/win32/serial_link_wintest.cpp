#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "link/pad_link.h"
#include "link/serial_port.h"
#include "report/failure_note.h"
#include "settings/port_resolution.h"
#include "settings/registry_settings_win32.h"
#include "settings/settings_store.h"
#include "wine_pads.h"

namespace orveka {
namespace {

using Clock = std::chrono::steady_clock;
using namespace wintest;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

double threadCpuMs() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) /
           1e4;
  };
  return ms(kernel) + ms(user);
}

TEST(Win32PortNames, PlainNamesUpToNineThenTheDeviceNamespace) {
  RegistrySettings registry;
  const SettingsStore store(registry);
  EXPECT_EQ(portDeviceName(store, 1), "COM1");
  EXPECT_EQ(portDeviceName(store, 9), "COM9");
  EXPECT_EQ(portDeviceName(store, 10), "\\\\.\\COM10");
  EXPECT_EQ(portDeviceName(store, 255), "\\\\.\\COM255");
  // Never cut to the low bits: 262 is not COM6, 256 and 0 are no port.
  for (const unsigned port : {0u, 256u, 262u, 0xFFFFFFFFu}) {
    EXPECT_EQ(portDeviceName(store, port), std::nullopt) << port;
  }
}

// A link on one of the script's pads, with the model the device check looks at.
class WinePadLink : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!padsPresent()) GTEST_SKIP() << "needs the pads of run_under_wine.py";
    useModel("PDX-5000");
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath); }

  void useModel(const char* model) {
    ASSERT_TRUE(store_.writeModel(model));
    store_.checkModel();
  }

  RegistrySettings registry_;
  SettingsStore store_{registry_};
  PadLink link_;
};

TEST_F(WinePadLink, DeviceCheckOutcomesThroughTheComPort) {
  struct Case {
    const char* name;
    unsigned port;
    const char* model;
    LinkStatus status;
    long long minMs;  // the pauses the check must have taken
    long long maxMs;  // a check that ends at once must not sit out the reply time-out
  } cases[] = {
      {"ACK on COM5", kAckPort, "PDX-5000", LinkStatus::Ok, 0, 900},
      {"ACK on \\\\.\\COM12", kHighAckPort, "PDX-5000", LinkStatus::Ok, 0, 900},
      {"ESC ends it without retry", kEscPort, "PDX-5000", LinkStatus::CancelledOnPad, 0, 900},
      {"NAK, bad check byte, ACK; 200 ms pause each", kRetryPort, "PDX-IMG", LinkStatus::Ok, 600,
       2500},
      {"silence is a time-out after a second", kSilentPort, "PDX-5000", LinkStatus::Timeout, 950,
       3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    useModel(c.model);
    ASSERT_EQ(link_.open(padPort(store_, c.port), 38400), LinkStatus::Ok);
    const auto start = Clock::now();
    EXPECT_EQ(link_.deviceCheck(), c.status);
    const long long took = msSince(start);
    EXPECT_GE(took, c.minMs);
    EXPECT_LT(took, c.maxMs);
    link_.close();
  }
}

// The port is opened with share mode 0, but Wine does not refuse a second open of a serial
// device, so only the link's own refusal can be seen here.
TEST_F(WinePadLink, OpenRefusesAMissingPortAndAnOpenLink) {
  EXPECT_EQ(link_.open(padPort(store_, kAbsentPort), 38400), LinkStatus::PortFailed);
  EXPECT_FALSE(link_.isOpen());
  ASSERT_EQ(link_.open(padPort(store_, kAckPort), 38400), LinkStatus::Ok);
  EXPECT_EQ(link_.open(padPort(store_, kAckPort), 38400), LinkStatus::AlreadyOpen);
  EXPECT_TRUE(link_.isOpen());
  EXPECT_EQ(link_.deviceCheck(), LinkStatus::Ok);
  link_.close();
  EXPECT_EQ(link_.deviceCheck(), LinkStatus::NotOpen);
}

TEST_F(WinePadLink, LineIsSetToTheSpeedAnd8N1WithoutHandshaking) {
  struct Case {
    std::uint32_t baud;
    const char* line;
  } cases[] = {
      {9600, "9600 8N1 noflow"}, {19200, "19200 8N1 noflow"}, {38400, "38400 8N1 noflow"},
      {0, "38400 8N1 noflow"},   {57600, "38400 8N1 noflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    ASSERT_EQ(link_.open(padPort(store_, kLinePort), c.baud), LinkStatus::Ok);
    link_.sendCode(0x05);
    const ReceivedFrame reply = link_.receiveReply(1000);
    ASSERT_EQ(reply.status, LinkStatus::Ok);
    EXPECT_EQ(reply.code(), 0x06);
    EXPECT_EQ(std::string(reply.payload.begin() + 1, reply.payload.end()), c.line);
    link_.close();
  }
}

TEST_F(WinePadLink, SilentWaitTakesItsTimeWithoutSpinning) {
  ASSERT_EQ(link_.open(padPort(store_, kSilentPort), 38400), LinkStatus::Ok);
  const double cpuBefore = threadCpuMs();
  const auto start = Clock::now();
  EXPECT_EQ(link_.receiveFrame(1500).status, LinkStatus::Timeout);
  EXPECT_GE(msSince(start), 1450);
  EXPECT_LT(threadCpuMs() - cpuBefore, 300.0);
}

TEST_F(WinePadLink, InterruptEndsTheWaitAndLaterWaitsUntilCleared) {
  ASSERT_EQ(link_.open(padPort(store_, kSilentPort), 38400), LinkStatus::Ok);
  auto start = Clock::now();
  auto waiter = std::async(std::launch::async, [this] { return link_.receiveFrame(5000).status; });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  link_.interruptWaits();
  EXPECT_EQ(waiter.get(), LinkStatus::Timeout);
  EXPECT_LT(msSince(start), 2000);

  start = Clock::now();
  EXPECT_EQ(link_.receiveFrame(3000).status, LinkStatus::Timeout);
  EXPECT_LT(msSince(start), 500);

  link_.clearInterrupt();
  start = Clock::now();
  EXPECT_EQ(link_.receiveFrame(400).status, LinkStatus::Timeout);
  EXPECT_GE(msSince(start), 350);
}

TEST_F(WinePadLink, AWaitLeftByAnEndedThreadDoesNotBlockTheNextOne) {
  // The reader pattern: a reader thread waits, is interrupted and ends; the controller then
  // talks to the pad on the same link.
  ASSERT_EQ(link_.open(padPort(store_, kAckPort), 38400), LinkStatus::Ok);
  std::thread reader([this] { link_.receiveFrame(5000).status; });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  link_.interruptWaits();
  reader.join();
  link_.clearInterrupt();
  EXPECT_EQ(link_.deviceCheck(), LinkStatus::Ok);
}

// The line behind the COM port hangs up under a wait (the pad's adapter pulled out): the wait
// fails when it happens, with the system's reason, and the port works again once a line is back.
TEST_F(WinePadLink, AHungUpLineFailsTheWaitAtOnceAndTheNextOpenWorks) {
  ASSERT_EQ(link_.open(padPort(store_, kHangUpPort), 38400), LinkStatus::Ok);
  ASSERT_EQ(link_.deviceCheck(), LinkStatus::Ok);
  report::clearNotes();
  const std::uint8_t request[] = {0xA3, '1', '1', '4'};
  ASSERT_EQ(link_.sendFrame(request, sizeof request), LinkStatus::Ok);
  const auto start = Clock::now();
  EXPECT_EQ(link_.receiveFrame(5000).status, LinkStatus::PortFailed);
  EXPECT_LT(msSince(start), 100 + 500);
  const std::string note = report::currentFailure();
  EXPECT_EQ(note.rfind("COM18: the line failed while", 0), 0u) << note;
  EXPECT_EQ(link_.sendCode(0x06), LinkStatus::PortFailed);
  link_.close();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(link_.open(padPort(store_, kHangUpPort), 38400), LinkStatus::Ok);
  EXPECT_EQ(link_.deviceCheck(), LinkStatus::Ok);
  link_.close();
}

TEST_F(WinePadLink, WriteToALineThatNeverDrainsFailsInBoundedTime) {
  SerialPort port;
  ASSERT_EQ(port.open(*portDeviceName(store_, kDeafPort)), 0);
  ASSERT_EQ(port.setup(38400), 0);
  ASSERT_EQ(port.setNonBlockingReads(), 0);
  const std::vector<std::uint8_t> chunk(4096, 0x55);
  const auto start = Clock::now();
  int result = 0;
  for (int i = 0; i < 200 && result == 0; ++i) result = port.write(chunk.data(), chunk.size());
  EXPECT_NE(result, 0);
  EXPECT_LT(msSince(start), 30000);
}

}  // namespace
}  // namespace orveka
