/*
 * Lays out a small copy of the kernel's device folders under a given root and points an
 * environment variable at it until the object is destroyed. Real folders and files come first,
 * then the symlinks that join the class, driver and device views of a port. The variable belongs
 * to the whole process, so two such trees cannot be in use at once.
 */
#include "support/fake_device_tree.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace orveka::test {
namespace {

// The parent folder has to exist already, since ofstream creates none.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

FakeDeviceTree::FakeDeviceTree(const std::string& root) : root_(root) {
  namespace fs = std::filesystem;
  const std::string usb = root + "/sys/devices/pci0000:00/usb1/1-2";
  const std::string port = usb + "/1-2:1.0/ttyUSB0";
  fs::create_directories(port + "/tty/ttyUSB0");
  fs::create_directories(root + "/sys/bus/usb-serial/drivers/ftdi_sio");
  fs::create_directories(root + "/sys/class/tty");
  fs::create_directories(root + "/dev/serial/by-id");
  writeFile(usb + "/idVendor", "0403\n");
  writeFile(usb + "/idProduct", "6001\n");
  writeFile(usb + "/serial", "A10K5ZQ1\n");
  writeFile(usb + "/manufacturer", "FTDI\n");
  writeFile(usb + "/product", "FT232R USB UART\n");
  // This link's target contains `root`, so `root` must be an absolute path; a relative one would
  // be resolved from the link's own folder.
  fs::create_directory_symlink(root + "/sys/bus/usb-serial/drivers/ftdi_sio", port + "/driver");
  // Counted from `port`/tty/ttyUSB0, three steps up reach the folder 1-2:1.0, so the link leads
  // back to `port`.
  fs::create_directory_symlink("../../../ttyUSB0", port + "/tty/ttyUSB0/device");
  fs::create_directory_symlink(port + "/tty/ttyUSB0", root + "/sys/class/tty/ttyUSB0");
  // A built-in UART that is there, one the kernel found empty, and a virtual terminal.
  for (const char* name : {"ttyS0", "ttyS1"}) {
    const std::string uart = root + "/sys/devices/platform/serial8250/" + name;
    fs::create_directories(uart + "/tty/" + name);
    writeFile(uart + "/tty/" + name + "/type", name == std::string("ttyS0") ? "4\n" : "0\n");
    fs::create_directory_symlink(uart, uart + "/tty/" + name + "/device");
    fs::create_directory_symlink(uart + "/tty/" + name, root + "/sys/class/tty/" + name);
  }
  fs::create_directories(root + "/sys/class/tty/tty0");
  // ttyS1 gets no node under /dev, unlike the two ports that are there.
  writeFile(root + "/dev/ttyUSB0", "");
  writeFile(root + "/dev/ttyS0", "");
  fs::create_symlink("../../ttyUSB0", root + "/dev/serial/by-id/" + kAdapter);
  ::setenv("ORVEKA_DEVICE_ROOT", root.c_str(), 1);
}

FakeDeviceTree::~FakeDeviceTree() {
  ::unsetenv("ORVEKA_DEVICE_ROOT");
}

}  // namespace orveka::test
