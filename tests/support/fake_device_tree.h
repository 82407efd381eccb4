#pragma once

#include <string>

namespace orveka::test {

// A machine's sysfs and /dev/serial/by-id copied under `root`, which $ORVEKA_DEVICE_ROOT names
// while it lives: one FTDI adapter (ttyUSB0, with its by-id link), a built-in UART that is there
// (ttyS0), an empty UART slot (ttyS1) and a virtual terminal (tty0). This machine has no USB
// adapter to list; the rest of the listing runs on the real /sys and /dev.
class FakeDeviceTree {
 public:
  explicit FakeDeviceTree(const std::string& root);
  ~FakeDeviceTree();
  FakeDeviceTree(const FakeDeviceTree&) = delete;
  FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

  static constexpr const char* kAdapter = "usb-FTDI_FT232R_USB_UART_A10K5ZQ1-if00-port0";
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

}  // namespace orveka::test
