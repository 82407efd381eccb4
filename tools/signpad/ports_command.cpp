// signpad ports: the serial ports of this machine and the COM<n> settings that lead to them.
#include <array>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "call_report.h"
#include "exit_status.h"
#include "library_port_list.h"
#include "port_setting.h"
#include "serial_ports.h"
#include "settings/settings_backend.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

using Json = nlohmann::json;

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

// The stored text of a setting, up to its first NUL. A setting that cannot be read gives an empty
// text, so the list still shows its name, with nothing after the equals sign.
std::string settingValue(const std::string& name) {
  std::array<std::uint8_t, 4096> buffer{};
  const ValueRead read = platformSettings().read(name.c_str(), buffer);
  if (read.status != ValueStatus::Ok) return {};
  std::string text(reinterpret_cast<const char*>(buffer.data()), read.size);
  // strnlen looks no further than the bytes read, so a value without a NUL keeps its full length,
  // while one stored with its terminator loses it: "/dev/ttyS0" kept as 11 bytes becomes 10
  // characters.
  text.resize(strnlen(text.c_str(), text.size()));
  return text;
}

// What port n's COM<n> being unset means for the port a setting does not lead to.
std::string unsetPortNote(const Json& port) {
  // Without a number in "com" there is no port number to name, so the note is a plain "none".
  if (!port["com"].is_number_unsigned()) return "none";
  const std::string n = std::to_string(port["com"].get<unsigned>());
  // On Windows the ports are COM<n> themselves: port n opens COMn.
  if (PortSetting::validName(port["device"].get<std::string>())) {
    // The device's own name decides between the two notes. "COM5" with number 5 gives "none (port
    // 5 opens it)"; "/dev/ttyS4" with number 5 gives "none (port 5 opens it while COM5 is not
    // set)".
    return "none (port " + n + " opens it)";
  }
  return "none (port " + n + " opens it while COM" + n + " is not set)";
}

// Adds the note only for a text: get<std::string>() would throw on a null or a number, so a detail
// that is not known gets no line.
void addTextNote(FieldList& item, const std::string& name, const Json& value) {
  if (value.is_string()) item.addNote(name, value.get<std::string>());
}

// An unreadable list ends in a failed report, while a list with no ports is a normal one that says
// "serial ports: 0".
int runPorts(bool json) {
  const std::optional<Json> ports = libraryPortList();
  if (!ports) {
    CallReport report = CallReport::ofCommand("ports", "serial ports: unknown");
    report.fail(kExitFailed, "the library's port list cannot be read");
    return finish(report, json);
  }
  CallReport report =
      CallReport::ofCommand("ports", "serial ports: " + std::to_string(ports->size()) +
                                         " (settings in " + settingsLocation() + ")");
  // The keys read below have to be in each port's object, if only with null as their value:
  // operator[] on a const Json does not add a missing key.
  for (const Json& port : *ports) {
    FieldList& item = report.addItem();
    const std::string device = port["device"].get<std::string>();
    item.addNote("device", device);
    item.addNote("kind", port["kind"].get<std::string>());
    if (port["com"].is_number_unsigned()) {
      item.addNote("port", std::to_string(port["com"].get<unsigned>()));
    }
    const std::vector<std::string> byId = byIdNamesOf(port);
    if (!byId.empty()) item.addNote("byId", joined(byId));
    addTextNote(item, "name", port["name"]);
    addTextNote(item, "driver", port["driver"]);
    addTextNote(item, "usb", port["usb"]);
    addTextNote(item, "serialNumber", port["serialNumber"]);
    addTextNote(item, "manufacturer", port["manufacturer"]);
    addTextNote(item, "product", port["product"]);
    const std::string server = pseudoTerminalServer(device);
    if (!server.empty()) item.addNote("servedBy", server);
    std::vector<std::string> leading;
    for (const Json& setting : port["settings"]) {
      const std::string name = setting.get<std::string>();
      leading.push_back(name + " = " + settingValue(name));
    }
    // More than one setting can lead to the same device, for example "COM1 = /dev/ttyUSB0, COM5 =
    // /dev/ttyUSB0".
    item.addNote("settings", leading.empty() ? unsetPortNote(port) : joined(leading));
    item.addNote("inUse", port["inUse"].get<bool>() ? "yes" : "no");
  }
  return finish(report, json);
}

}  // namespace

void addPortsCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* ports =
      app.add_subcommand("ports",
                         "the serial ports of this machine, what identifies them, and the COM<n> "
                         "settings that lead to each");
  // Shared with the callback below, because parsing fills the flag after this function has
  // returned.
  auto json = std::make_shared<bool>(false);
  ports->add_flag("--json", *json, "print the list as JSON");
  commands.add(ports, [json] { return runPorts(*json); });
}

}  // namespace orveka::signpad
