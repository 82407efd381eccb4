#pragma once

#include <string>
#include <vector>

namespace orveka::signpad {

// A serial port of this machine and what identifies it.
struct SerialPort {
  std::string device;             // e.g. /dev/ttyUSB0
  std::vector<std::string> byId;  // its names in /dev/serial/by-id, which survive replugging
  std::string driver;             // e.g. ftdi_sio, cdc_acm
  std::string usbVendorId;        // four hex digits, empty when not a USB device
  std::string usbProductId;
  std::string serialNumber;
  std::string manufacturer;
  std::string product;
};

// The serial ports with hardware behind them (on Linux from sysfs and /dev/serial/by-id; the
// environment variable SIGNPAD_DEVICE_ROOT names a folder standing for / for both).
std::vector<SerialPort> listSerialPorts();

// The device a setting's path leads to (/dev/ttyUSB0 for a by-id link), else the path itself.
std::string resolveDevicePath(const std::string& path);
// The by-id paths that lead to `device`.
std::vector<std::string> byIdNamesOf(const std::string& device);
// The full by-id path for NAME (or for a path in /dev/serial/by-id); false with `error` set
// when there is no such link.
bool byIdPath(const std::string& name, std::string* path, std::string* error);

// For a pseudo-terminal: which process serves its other side, e.g. "signpad sim (pid 42)";
// empty when it is not a pseudo-terminal or nobody can be seen serving it.
std::string pseudoTerminalServer(const std::string& device);
// Whether the device path exists at all.
bool devicePresent(const std::string& device);

}  // namespace orveka::signpad
