// signpad ports: the serial ports of this machine and the COM<n> settings that lead to them.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "call_report.h"
#include "port_setting.h"
#include "serial_ports.h"
#include "settings/settings_backend.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

std::string settingValue(const std::string& name) {
  std::array<std::uint8_t, 4096> buffer{};
  const ValueRead read = platformSettings().read(name.c_str(), buffer);
  if (read.status != ValueStatus::Ok) return {};
  std::string text(reinterpret_cast<const char*>(buffer.data()), read.size);
  text.resize(strnlen(text.c_str(), text.size()));
  return text;
}

// Without a setting, port n opens /dev/ttyS<n-1> on Linux: say so for the built-in ports.
std::string unsetPortNote(const std::string& device, const std::vector<std::string>& names) {
  // On Windows the ports are COM<n> themselves: port n opens COMn.
  if (PortSetting::validName(device)) return "none (port " + device.substr(3) + " opens it)";
  const std::string prefix = "/dev/ttyS";
  if (device.rfind(prefix, 0) != 0 || device.size() == prefix.size() || device.size() > 12 ||
      device.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
    return "none";
  }
  const int port = std::stoi(device.substr(prefix.size())) + 1;
  const std::string name = "COM" + std::to_string(port);
  if (port > 255 || std::find(names.begin(), names.end(), name) != names.end()) return "none";
  return "none (port " + std::to_string(port) + " opens it while " + name + " is not set)";
}

int runPorts(bool json) {
  const std::vector<SerialPort> ports = listSerialPorts();
  // Which settings lead to each device.
  std::map<std::string, std::vector<std::string>> settingsOf;
  const std::vector<std::string> names = storedPortSettings();
  for (const std::string& name : names) {
    const std::string value = settingValue(name);
    std::string entry = name;
    entry.append(" = ").append(value);
    settingsOf[resolveDevicePath(value)].push_back(entry);
  }
  CallReport report =
      CallReport::ofCommand("ports", "serial ports: " + std::to_string(ports.size()) +
                                         " (settings in " + settingsLocation() + ")");
  for (const SerialPort& port : ports) {
    FieldList& item = report.addItem();
    item.addNote("device", port.device);
    if (!port.byId.empty()) item.addNote("byId", joined(port.byId));
    if (!port.driver.empty()) item.addNote("driver", port.driver);
    if (!port.usbVendorId.empty()) item.addNote("usb", port.usbVendorId + ":" + port.usbProductId);
    if (!port.serialNumber.empty()) item.addNote("serialNumber", port.serialNumber);
    if (!port.manufacturer.empty()) item.addNote("manufacturer", port.manufacturer);
    if (!port.product.empty()) item.addNote("product", port.product);
    const auto found = settingsOf.find(port.device);
    item.addNote("settings", found == settingsOf.end() ? unsetPortNote(port.device, names)
                                                       : joined(found->second));
    if (found != settingsOf.end()) settingsOf.erase(found);
  }
  // Settings that lead elsewhere: a simulator's pseudo-terminal, or an adapter not plugged in.
  for (const auto& [device, leading] : settingsOf) {
    FieldList& item = report.addItem();
    item.addNote("device", device);
    const std::string server = pseudoTerminalServer(device);
    if (!server.empty()) {
      item.addNote("kind", "pseudo-terminal");
      item.addNote("servedBy", server);
    } else {
      item.addNote("kind",
                   devicePresent(device) ? "not a serial port found in sysfs" : "not present");
    }
    item.addNote("settings", joined(leading));
  }
  return finish(report, json);
}

}  // namespace

void addPortsCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* ports =
      app.add_subcommand("ports",
                         "the serial ports of this machine, what identifies them, and the COM<n> "
                         "settings that lead to each");
  auto json = std::make_shared<bool>(false);
  ports->add_flag("--json", *json, "print the list as JSON");
  commands.add(ports, [json] { return runPorts(*json); });
}

}  // namespace orveka::signpad
