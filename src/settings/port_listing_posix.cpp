#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "link/device_id_text.h"
#include "link/pad_port.h"
#include "link/proc_locks.h"
#include "link/serial_port.h"
#include "settings/port_listing.h"
#include "settings/settings_store.h"

namespace orveka {
namespace {

namespace fs = std::filesystem;

constexpr const char* kById = "/dev/serial/by-id";

bool isPseudoTerminal(const std::string& device) {
  const std::string prefix = "/dev/pts/";
  return device.size() > prefix.size() && device.rfind(prefix, 0) == 0 &&
         device.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// Where a device path is read: pseudo-terminals are the real ones, all else under the root.
fs::path onMachine(const std::string& root, const std::string& device) {
  return isPseudoTerminal(device) ? fs::path(device) : fs::path(root + device);
}

// The text of a small file of /sys or /proc, read up to `limit` bytes; empty when unreadable.
std::string fileText(const fs::path& file, std::size_t limit) {
  std::ifstream in(file, std::ios::binary);
  std::string text;
  char chunk[4096];
  while (in && text.size() < limit) {
    in.read(chunk, static_cast<std::streamsize>(std::min(sizeof chunk, limit - text.size())));
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
  }
  return text;
}

// A sysfs attribute holds one short line; a page is the most the kernel gives for one.
std::string attribute(const fs::path& file) {
  return sysfsAttributeValue(fileText(file, 4096));
}

std::string linkTargetName(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return error ? std::string() : target.filename().string();
}

void readUsbIdentity(const std::string& root, const fs::path& device, ListedPort* port) {
  std::error_code error;
  fs::path at = fs::canonical(device, error);
  if (error) return;
  const fs::path sys = fs::weakly_canonical(fs::path(root + "/sys"), error);
  // The USB device is an ancestor of the tty's device: the interface, then the device.
  for (int up = 0; up < 8 && !at.empty() && at != sys && at != at.root_path(); ++up) {
    std::error_code missing;
    if (fs::exists(at / "idVendor", missing)) {
      port->kind = "usb";
      port->usbVendorId = attribute(at / "idVendor");
      port->usbProductId = attribute(at / "idProduct");
      port->serialNumber = attribute(at / "serial");
      port->manufacturer = attribute(at / "manufacturer");
      port->product = attribute(at / "product");
      return;
    }
    at = at.parent_path();
  }
}

// The ttys with hardware behind them; consoles and pseudo-terminals have no device link.
std::vector<ListedPort> sysfsPorts(const std::string& root) {
  std::vector<ListedPort> ports;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path(root + "/sys/class/tty"), error)) {
    const fs::path& tty = entry.path();
    std::error_code missing;
    if (!fs::exists(tty / "device", missing)) continue;
    if (attribute(tty / "type") == "0") continue;  // a UART slot the kernel found empty
    ListedPort port;
    port.device = "/dev/" + tty.filename().string();
    port.kind = "serial";
    port.driver = linkTargetName(tty / "device" / "driver");
    readUsbIdentity(root, tty / "device", &port);
    ports.push_back(std::move(port));
  }
  return ports;
}

// The machine's path of `device` with links followed (a by-id name leads to /dev/ttyUSB0),
// or the path as given when it leads nowhere.
std::string resolved(const std::string& root, const std::string& device) {
  if (isPseudoTerminal(device)) return device;
  std::error_code error;
  const std::string real = fs::canonical(fs::path(root + device), error).string();
  if (error || real.size() < root.size() || real.compare(0, root.size(), root) != 0) {
    return device;
  }
  return real.substr(root.size());
}

// /proc/locks shows every process's locks, whoever runs them. A machine with a great many
// locks gives its first megabyte.
std::set<LockedFile> lockedInodes() {
  return lockedFilesOf(fileText("/proc/locks", std::size_t{1} << 20));
}

bool isLocked(const fs::path& file, const std::set<LockedFile>& locked) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return false;
  char device[32];
  std::snprintf(device, sizeof device, "%02x:%02x", major(info.st_dev), minor(info.st_dev));
  return locked.contains({device, static_cast<unsigned long long>(info.st_ino)});
}

std::string kindOfUnlisted(const std::string& root, const std::string& device) {
  if (isPseudoTerminal(device)) {
    std::error_code error;
    return fs::exists(device, error) ? "pseudo-terminal" : "missing";
  }
  std::error_code error;
  return fs::exists(onMachine(root, device), error) ? "other" : "missing";
}

}  // namespace

std::vector<ListedPort> listSerialPorts(const SettingsStore& settings, const std::string& root) {
  std::vector<ListedPort> ports = sysfsPorts(root);
  std::map<std::string, std::size_t> byDevice;
  for (std::size_t i = 0; i < ports.size(); ++i) byDevice[ports[i].device] = i;

  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path(root + kById), error)) {
    const std::string target = linkTargetName(entry.path());
    const auto found = byDevice.find("/dev/" + target);
    if (found == byDevice.end()) continue;
    ports[found->second].byId.push_back(std::string(kById) + "/" +
                                        entry.path().filename().string());
  }

  // The settings that lead to each device, and the devices only settings name.
  for (unsigned n = kFirstPort; n <= kLastPort; ++n) {
    const PortSetting setting = settings.portSetting(n);
    if (setting.kind != PortSetting::Device) continue;
    const std::string device = resolved(root, setting.device);
    auto found = byDevice.find(device);
    if (found == byDevice.end()) {
      ListedPort port;
      port.device = device;
      port.kind = kindOfUnlisted(root, device);
      found = byDevice.emplace(device, ports.size()).first;
      ports.push_back(std::move(port));
    }
    ListedPort& port = ports[found->second];
    port.settings.push_back(n);
    if (!port.com) port.com = n;
  }
  // Without a setting COM<n> opens /dev/ttyS<n-1>.
  for (unsigned n = kFirstPort; n <= kLastPort; ++n) {
    if (settings.portSetting(n).kind != PortSetting::Absent) continue;
    const auto found = byDevice.find("/dev/ttyS" + std::to_string(n - 1));
    if (found != byDevice.end() && !ports[found->second].com) ports[found->second].com = n;
  }

  const auto locked = lockedInodes();
  for (ListedPort& port : ports) {
    std::sort(port.byId.begin(), port.byId.end());
    port.inUse = isLocked(onMachine(root, port.device), locked);
  }
  std::sort(ports.begin(), ports.end(), [](const ListedPort& a, const ListedPort& b) {
    if (a.com.has_value() != b.com.has_value()) return a.com.has_value();
    if (a.com != b.com) return *a.com < *b.com;
    return a.device < b.device;
  });
  return ports;
}

}  // namespace orveka
