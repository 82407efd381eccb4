// Sysfs attribute files, SERIALCOMM's port names and device instance ids as a machine may hold
// them: each reading stays within the text and gives only what its shape allows.
#include <cstdint>
#include <string>
#include <string_view>

#include "link/device_id_text.h"
#include "link/pad_port.h"
#include "link/serial_port.h"

namespace {

bool isLowerHex(const std::string& digits) {
  return digits.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orveka;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string value = sysfsAttributeValue(text);
  if (text.substr(0, value.size()) != value || value.find('\n') != std::string::npos) {
    __builtin_trap();
  }

  const unsigned n = comPortNumber(text);
  if (n != 0 && (n < kFirstPort || n > kLastPort || text != "COM" + std::to_string(n))) {
    __builtin_trap();
  }

  for (const std::string_view field : {"VID_", "PID_"}) {
    const std::string digits = usbIdField(text, field);
    if (!digits.empty() && (digits.size() != 4 || !isLowerHex(digits))) __builtin_trap();
  }
  const std::string serial = usbSerialNumberOf(text);
  if (!serial.empty() && (!isUsbDeviceId(text) || !text.ends_with("\\" + serial) ||
                          serial.find('&') != std::string::npos)) {
    __builtin_trap();
  }
  return 0;
}
