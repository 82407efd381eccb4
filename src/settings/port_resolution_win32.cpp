#include <string>

#include "settings/port_resolution.h"

namespace orveka {

// COM1 to COM9 open by their plain names; from COM10 on only the device namespace reaches them.
std::optional<std::string> portDeviceName(const SettingsStore&, unsigned port) {
  if (port < kFirstPort || port > kLastPort) return std::nullopt;
  const std::string plain = "COM" + std::to_string(port);
  return port >= 10 ? "\\\\.\\" + plain : plain;
}

std::string portLabel(const SettingsStore&, unsigned port) {
  return "COM" + std::to_string(port);
}

}  // namespace orveka
