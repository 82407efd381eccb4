#include "settings/port_resolution.h"

#include "settings/settings_store.h"

namespace orveka {

PadPort padPort(const SettingsStore& settings, unsigned port) {
  return {port, portDeviceName(settings, port), portLabel(settings, port),
          &padModelFacts(settings.checkedModel())};
}

}  // namespace orveka
