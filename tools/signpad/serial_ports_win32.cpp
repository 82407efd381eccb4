#include <vector>

#include "port_setting.h"
#include "serial_ports.h"

namespace orveka::signpad {

// Windows has no device paths behind the ports for the tool to follow, nor by-id names.
std::string resolveDevicePath(const std::string& path) {
  return path;
}

std::vector<std::string> byIdNamesOf(const std::string&) {
  return {};
}

bool byIdPath(const std::string&, std::string*, std::string* error) {
  *error = noPortSettingsReason();
  return false;
}

std::string pseudoTerminalServer(const std::string&) {
  return {};
}

bool devicePresent(const std::string&) {
  return false;
}

}  // namespace orveka::signpad
