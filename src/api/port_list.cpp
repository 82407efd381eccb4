#include "api/port_list.h"

#include <cstdlib>
#include <cstring>

#include "OrvekaSignPad.h"
#include "api/last_error.h"
#include "report/json_writer.h"
#include "settings/settings_backend.h"
#include "settings/settings_store.h"

namespace orveka {
namespace {

void stringOrNull(JsonWriter& out, const std::string& text) {
  if (text.empty()) {
    out.null();
  } else {
    out.string(text);
  }
}

// A folder that stands for / when reading /sys and /dev: a machine's tree copied for a test.
std::string deviceRoot() {
  const char* root = std::getenv("ORVEKA_DEVICE_ROOT");
  return root == nullptr ? std::string() : std::string(root);
}

}  // namespace

std::string portListJson(const std::vector<ListedPort>& ports) {
  JsonWriter out;
  out.beginArray();
  for (const ListedPort& port : ports) {
    out.beginObject();
    out.key("com");
    if (port.com) {
      out.number(*port.com);
    } else {
      out.null();
    }
    out.key("device");
    out.string(port.device);
    out.key("kind");
    out.string(port.kind);
    out.key("usb");
    // The product id is joined only when there is a vendor id: "1234" and "abcd" give "1234:abcd",
    // and no vendor gives null instead of a lone ":".
    stringOrNull(
        out, port.usbVendorId.empty() ? std::string() : port.usbVendorId + ":" + port.usbProductId);
    out.key("serialNumber");
    stringOrNull(out, port.serialNumber);
    out.key("manufacturer");
    stringOrNull(out, port.manufacturer);
    out.key("product");
    stringOrNull(out, port.product);
    out.key("name");
    stringOrNull(out, port.friendlyName);
    out.key("driver");
    stringOrNull(out, port.driver);
    out.key("byId");
    out.beginArray();
    for (const std::string& name : port.byId) out.string(name);
    out.endArray();
    out.key("settings");
    out.beginArray();
    for (const unsigned n : port.settings) out.string("COM" + std::to_string(n));
    out.endArray();
    out.key("inUse");
    out.boolean(port.inUse);
    out.endObject();
  }
  out.endArray();
  return out.text();
}

int copyPortList(char* json, int size) {
  if (size < 0 || (json == nullptr && size > 0)) {
    publishLastError(size < 0 ? "orveka_list_ports: the size is negative"
                              : "orveka_list_ports: the buffer is NULL but its size is not 0",
                     ORVEKA_REASON_BAD_ARGUMENT);
    return ORVEKA_REQUEST_FAILED;
  }
  // A store of its own: a settings screen may list the ports while a call runs.
  const SettingsStore settings(platformSettings());
  const std::string text = portListJson(listSerialPorts(settings, deviceRoot()));
  const int length = static_cast<int>(text.size());
  if (json != nullptr && length < size) std::memcpy(json, text.c_str(), text.size() + 1);
  // Listed: no earlier call's line is left to be taken for this one's.
  publishLastError("");
  return length;
}

}  // namespace orveka
