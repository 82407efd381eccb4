#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orveka {

class SettingsStore;

// One serial port of this machine, as a port picker shows it.
struct ListedPort {
  std::optional<unsigned> com;  // the port number that opens it (the lowest, when several do)
  std::string device;           // /dev/ttyUSB0, /dev/pts/3; COM5 on Windows
  std::string kind;             // "usb", "serial", "pseudo-terminal", "missing", "other"
  std::string usbVendorId;      // four hex digits; empty when not a USB device
  std::string usbProductId;
  std::string serialNumber;  // empty when unknown, here and below
  std::string manufacturer;
  std::string product;
  std::string friendlyName;        // Windows' name for the port ("USB Serial Port (COM5)")
  std::string driver;              // ftdi_sio, cdc_acm; the SERIALCOMM device on Windows
  std::vector<std::string> byId;   // its names in /dev/serial/by-id (they survive replugging)
  std::vector<unsigned> settings;  // n of each COM<n> setting that leads here (POSIX only)
  bool inUse = false;              // another program holds it: a call on it would be refused
};

// The serial ports this machine has, and (POSIX) the devices that COM<n> settings lead to.
// Implemented once per platform:
//  - port_listing_posix.cpp: the ttys of /sys/class/tty with a device behind them (a UART slot
//    the kernel found empty left out), /dev/serial/by-id, the USB identity from sysfs, and each
//    device a COM<n> setting holds that is not among them (a pseudo-terminal, an adapter not
//    plugged in). In use: a lock on the device in /proc/locks (the library takes one, as most
//    serial programs do). `root` stands for / when reading sysfs and /dev (empty: the real one);
//    pseudo-terminals are always the real ones.
//  - port_listing_win32.cpp: HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, with the
//    friendly name and the USB identity from SetupAPI; in use: the port cannot be opened for
//    lack of access. `root` is not used.
// Sorted by port number, then device; never throws, an unreadable source gives fewer ports.
std::vector<ListedPort> listSerialPorts(const SettingsStore& settings, const std::string& root);

}  // namespace orveka
