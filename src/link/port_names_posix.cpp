#include <string>

#include "link/serial_port.h"
#include "settings/settings_store.h"

namespace orveka {

// Port n is the device path held by the setting COM<n>, else /dev/ttyS<n-1>.
std::string portDeviceName(const SettingsStore& settings, unsigned port) {
  std::string path = settings.portPath(port);
  if (!path.empty()) return path;
  return "/dev/ttyS" + std::to_string(port == 0 ? 0 : port - 1);
}

std::string portLabel(const SettingsStore& settings, unsigned port) {
  return "COM" + std::to_string(port) + " (" + portDeviceName(settings, port) + ")";
}

}  // namespace orveka
