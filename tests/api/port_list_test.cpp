// orveka_list_ports on this machine's real /sys and /dev with pseudo-terminals, on a copied
// machine tree for a USB adapter, and its JSON read back by an independent parser.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "support/fake_device_tree.h"
#include "support/pty_pair.h"

namespace {

using Json = nlohmann::json;
using orveka::test::FakeDeviceTree;
using orveka::test::PtyPair;
using orveka::test::TempSettings;

std::string lastError() {
  char line[512] = {};
  orveka_last_error(line, sizeof line);
  return line;
}

Json listedPorts() {
  const int length = orveka_list_ports(nullptr, 0);
  EXPECT_GT(length, 0);
  std::vector<char> text(static_cast<std::size_t>(length) + 256);
  EXPECT_EQ(orveka_list_ports(text.data(), static_cast<int>(text.size())), length);
  return Json::parse(text.data());  // throws, failing the test, on text that is not JSON
}

const Json* portOf(const Json& ports, const std::string& device) {
  for (const Json& port : ports) {
    if (port["device"] == device) return &port;
  }
  return nullptr;
}

// The real /sys and /dev: the pseudo-terminals the settings lead to, one held with a lock as the
// library holds a port, a setting that leads nowhere, and the built-in UARTs by their numbers.
TEST(ListPorts, ListsWhatTheSettingsLeadToOnTheRealMachine) {
  TempSettings settings;
  const PtyPair free;
  const PtyPair held;
  settings.setPort(5, free.devicePath());
  settings.setPort(6, free.devicePath());
  settings.setPort(3, held.devicePath());
  settings.setPort(7, "/dev/ttyUSB-not-plugged-in");
  settings.set("COM8", "");  // unusable: not listed, and not taken for unset
  const int fd = ::open(held.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

  const Json ports = listedPorts();
  ASSERT_TRUE(ports.is_array());
  const Json* onFree = portOf(ports, free.devicePath());
  ASSERT_NE(onFree, nullptr) << ports.dump(1);
  EXPECT_EQ((*onFree)["com"], 5);
  EXPECT_EQ((*onFree)["kind"], "pseudo-terminal");
  EXPECT_EQ((*onFree)["settings"], Json::array({"COM5", "COM6"}));
  EXPECT_EQ((*onFree)["inUse"], false);
  EXPECT_TRUE((*onFree)["usb"].is_null());
  const Json* onHeld = portOf(ports, held.devicePath());
  ASSERT_NE(onHeld, nullptr);
  EXPECT_EQ((*onHeld)["com"], 3);
  EXPECT_EQ((*onHeld)["inUse"], true);
  ::close(fd);
  const Json* missing = portOf(ports, "/dev/ttyUSB-not-plugged-in");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ((*missing)["kind"], "missing");
  EXPECT_EQ((*missing)["com"], 7);
  // Every member in every entry; the port numbers in order; a built-in UART's number is its
  // ttyS number + 1 while no setting takes that number.
  unsigned last = 0;
  for (const Json& port : ports) {
    for (const char* member : {"com", "device", "kind", "usb", "serialNumber", "manufacturer",
                               "product", "name", "driver", "byId", "settings", "inUse"}) {
      EXPECT_TRUE(port.contains(member)) << member << " in " << port.dump();
    }
    if (!port["com"].is_number()) continue;
    EXPECT_GT(port["com"].get<unsigned>(), last);
    last = port["com"].get<unsigned>();
    const std::string device = port["device"];
    if (device.rfind("/dev/ttyS", 0) == 0 && port["settings"].empty()) {
      EXPECT_EQ(port["com"], std::stoi(device.substr(9)) + 1) << device;
    }
  }
  EXPECT_EQ(lastError(), "");
}

TEST(ListPorts, NamesAUsbAdapterAsSysfsDescribesIt) {
  TempSettings settings;
  const FakeDeviceTree tree(settings.root() + "/machine");
  settings.setPort(5, std::string("/dev/serial/by-id/") + FakeDeviceTree::kAdapter);
  const Json ports = listedPorts();
  const Json* adapter = portOf(ports, "/dev/ttyUSB0");
  ASSERT_NE(adapter, nullptr) << ports.dump(1);
  const Json expected = {{"com", 5},
                         {"device", "/dev/ttyUSB0"},
                         {"kind", "usb"},
                         {"usb", "0403:6001"},
                         {"serialNumber", "A10K5ZQ1"},
                         {"manufacturer", "FTDI"},
                         {"product", "FT232R USB UART"},
                         {"name", nullptr},
                         {"driver", "ftdi_sio"},
                         {"byId", {std::string("/dev/serial/by-id/") + FakeDeviceTree::kAdapter}},
                         {"settings", {"COM5"}},
                         {"inUse", false}};
  EXPECT_EQ(*adapter, expected);
  const Json* uart = portOf(ports, "/dev/ttyS0");
  ASSERT_NE(uart, nullptr);
  EXPECT_EQ((*uart)["com"], 1);
  EXPECT_EQ((*uart)["kind"], "serial");
  // The empty slot and the virtual terminal are no ports.
  EXPECT_EQ(portOf(ports, "/dev/ttyS1"), nullptr);
  EXPECT_EQ(portOf(ports, "/dev/tty0"), nullptr);
  EXPECT_EQ(ports.size(), 2u);
}

TEST(ListPorts, CopiesTheWholeTextOrNothingAndRefusesABadBuffer) {
  TempSettings settings;
  const PtyPair pty;
  settings.setPort(5, pty.devicePath());
  const int length = orveka_list_ports(nullptr, 0);
  ASSERT_GT(length, 0);
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, 'x');
  // One byte short of the terminator: nothing is written.
  EXPECT_EQ(orveka_list_ports(buffer.data(), length), length);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(buffer.size(), 'x'));
  EXPECT_EQ(orveka_list_ports(buffer.data(), length + 1), length);
  EXPECT_EQ(buffer[static_cast<std::size_t>(length)], '\0');
  EXPECT_TRUE(Json::accept(buffer.data()));

  // Every listing sets the line: its own refusal, or nothing, never an earlier call's line.
  EXPECT_EQ(keypad_call(5, 38400, nullptr), ORVEKA_REQUEST_FAILED);
  ASSERT_EQ(lastError(), "an argument the call needs is NULL");
  EXPECT_EQ(orveka_list_ports(buffer.data(), -1), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(lastError(), "orveka_list_ports: the size is negative");
  EXPECT_EQ(orveka_list_ports(nullptr, 16), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(lastError(), "orveka_list_ports: the buffer is NULL but its size is not 0");
  EXPECT_EQ(orveka_list_ports(nullptr, 0), length);
  EXPECT_EQ(lastError(), "");
  EXPECT_EQ(keypad_call(5, 38400, nullptr), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(orveka_list_ports(buffer.data(), length + 1), length);
  EXPECT_EQ(lastError(), "");
}

TEST(ResultName, NamesEachCodeAsTheHeaderDoes) {
  const std::vector<std::pair<int, const char*>> cases = {
      {ORVEKA_OK, "ORVEKA_OK"},
      {1086, "ORVEKA_OK"},
      {ORVEKA_PORT_FAILED, "ORVEKA_PORT_FAILED"},
      {ORVEKA_DEVICE_CHECK_FAILED, "ORVEKA_DEVICE_CHECK_FAILED"},
      {ORVEKA_REQUEST_FAILED, "ORVEKA_REQUEST_FAILED"},
      {ORVEKA_NO_ANSWER, "ORVEKA_NO_ANSWER"},
      {ORVEKA_CANCELLED, "ORVEKA_CANCELLED"},
      {ORVEKA_NOT_CONFIGURED, "ORVEKA_NOT_CONFIGURED"},
      {-7, "unknown result"},
      {-2147483647 - 1, "unknown result"},
  };
  for (const auto& [code, name] : cases) EXPECT_STREQ(orveka_result_name(code), name) << code;
  EXPECT_EQ(orveka_result_name(-3), orveka_result_name(-3));  // static storage
}

}  // namespace
