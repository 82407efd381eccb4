#include <string>

#include "settings/port_resolution.h"
#include "settings/settings_store.h"

namespace orveka {

// Port n is the device path held by the setting COM<n>, else /dev/ttyS<n-1>. A COM<n> that is
// there but cannot be read is refused: falling back would talk to some other device.
std::optional<std::string> portDeviceName(const SettingsStore& settings, unsigned port) {
  if (port < kFirstPort || port > kLastPort) return std::nullopt;
  PortSetting setting = settings.portSetting(port);
  switch (setting.kind) {
    case PortSetting::Device:
      return std::move(setting.device);
    case PortSetting::Absent:
      return "/dev/ttyS" + std::to_string(port - 1);
    case PortSetting::Unusable:
      break;
  }
  return std::nullopt;
}

std::string portLabel(const SettingsStore& settings, unsigned port) {
  const auto device = portDeviceName(settings, port);
  return "COM" + std::to_string(port) + " (" + (device ? *device : "no device") + ")";
}

}  // namespace orveka
