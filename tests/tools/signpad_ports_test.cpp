// signpad ports: the machine's serial ports on a copied device tree, the settings that lead to
// them, and the simulator that serves a pseudo-terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/fake_device_tree.h"
#include "tools/signpad_fixture.h"

namespace orveka::test {
namespace {

using test::FakeDeviceTree;

TEST(SignpadPorts, ListsThePortsAndTheSettingsThatLeadToThem) {
  test::TempSettings settings;
  const FakeDeviceTree tree(settings.root() + "/machine");
  const std::string byId = std::string("/dev/serial/by-id/") + FakeDeviceTree::kAdapter;

  // A setting by the adapter's name survives it coming back as another ttyUSB number.
  const ProcessResult set = signpad({"config", "set", "COM5", "--by-id", FakeDeviceTree::kAdapter});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  std::string stored;
  ASSERT_TRUE(settings.get("COM5", &stored));
  EXPECT_EQ(stored, byId);
  for (const std::string& bad :
       {std::string("usb-nothing"), std::string("../../ttyUSB0"), std::string("..")}) {
    const ProcessResult refused = signpad({"config", "set", "COM6", "--by-id", bad});
    EXPECT_EQ(refused.exitCode, 2) << bad;
    EXPECT_TRUE(contains(refused.err, "no serial adapter named")) << refused.err;
  }
  EXPECT_EQ(signpad({"config", "set", "COM6", "/dev/ttyUSB0", "--by-id", FakeDeviceTree::kAdapter})
                .exitCode,
            2);
  // Set by its device name: the by-id name is pointed out.
  const ProcessResult plain = signpad({"config", "set", "COM6", "/dev/ttyUSB0"});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_TRUE(contains(plain.out, "note: /dev/ttyUSB0 is also " + byId)) << plain.out;
  settings.setPort(7, "/dev/ttyUSB3");  // an adapter not plugged in
  sim::PadSimulator pad;                // a simulated pad on a pseudo-terminal
  settings.setPort(8, pad.devicePath());

  const ProcessResult text = signpad({"ports"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // Every item counted: the two the system lists and the two only settings lead to.
  EXPECT_EQ(firstLine(text).rfind("serial ports: 4", 0), 0u) << text.out;
  for (const std::string& part :
       {std::string("  - device: /dev/ttyS0\n"), std::string("  - device: /dev/ttyUSB0\n"),
        "    byId: " + byId + "\n", std::string("    driver: ftdi_sio\n"),
        std::string("    usb: 0403:6001\n"), std::string("    serialNumber: A10K5ZQ1\n"),
        std::string("    product: FT232R USB UART\n"),
        "    settings: COM5 = " + byId + ", COM6 = /dev/ttyUSB0\n",
        std::string("  - device: /dev/ttyUSB3\n    kind: missing\n    port: 7\n"),
        std::string("    settings: COM7 = /dev/ttyUSB3\n"),
        std::string("  - device: /dev/ttyS0\n    kind: serial\n    port: 1\n"),
        "  - device: " + pad.devicePath() + "\n    kind: pseudo-terminal\n",
        "(pid " + std::to_string(::getpid()) + ")"}) {
    EXPECT_TRUE(contains(text.out, part)) << part << "\n" << text.out;
  }
  EXPECT_FALSE(contains(text.out, "ttyS1"));
  EXPECT_FALSE(contains(text.out, "tty0"));
  const ProcessResult show = signpad({"config", "show"});
  EXPECT_TRUE(contains(show.out, "COM5: " + byId + " (now /dev/ttyUSB0)")) << show.out;
}

TEST(SignpadPorts, NamesTheSimulatorThatServesAPseudoTerminal) {
  test::TempSettings settings;
  const FakeDeviceTree tree(settings.root() + "/machine");
  ProcessResult listing;
  ProcessOptions options;
  options.timeoutMs = 20000;
  options.whileRunning = [&](int pid) {
    std::string device;
    for (int i = 0; i < 100 && !settings.get("COM9", &device); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    listing = signpad({"ports", "--json"});
    ::kill(pid, SIGTERM);
  };
  const ProcessResult sim = signpad({"sim", "--write-setting", "COM9", "--quiet"}, options);
  EXPECT_EQ(sim.exitCode, 0) << sim.err;
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  EXPECT_TRUE(contains(listing.out, "\"servedBy\":{\"text\":\"signpad sim (pid ")) << listing.out;
  EXPECT_TRUE(contains(listing.out, "\"settings\":{\"text\":\"COM9 = /dev/pts/")) << listing.out;
}

}  // namespace
}  // namespace orveka::test
