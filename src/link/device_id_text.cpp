/*
 * Picks values out of sysfs lines, port names and USB instance ids by plain ASCII rules, so the
 * locale has no say. The functions keep no state; the port and id readers answer a text they do
 * not recognise with 0 or an empty string. The id readers search through findIgnoringCase, and
 * usbSerialNumberOf looks at the last part only after isUsbDeviceId has accepted the id.
 */
#include "link/device_id_text.h"

#include "link/pad_port.h"

namespace orveka {
namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Where `part` starts in `text` regardless of ASCII case; npos when it is not there.
std::size_t findIgnoringCase(std::string_view text, std::string_view part) {
  if (part.empty() || part.size() > text.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < part.size() && upper(text[at + i]) == upper(part[i])) ++i;
    if (i == part.size()) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string sysfsAttributeValue(std::string_view file) {
  std::string_view line = file.substr(0, file.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return std::string(line);
}

unsigned comPortNumber(std::string_view name) {
  // Four to six characters leave one to three digits, so n stays at 999 or less and cannot
  // overflow. A leading zero is refused: COM05 gives 0, not 5.
  if (name.size() < 4 || name.size() > 6 || name.substr(0, 3) != "COM" || name[3] == '0') {
    return 0;
  }
  unsigned n = 0;
  for (const char c : name.substr(3)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n >= kFirstPort && n <= kLastPort ? n : 0;
}

std::string usbIdField(std::string_view instanceId, std::string_view field) {
  const std::size_t at = findIgnoringCase(instanceId, field);
  if (at == std::string_view::npos || at + field.size() + 4 > instanceId.size()) return {};
  std::string digits;
  for (const char c : instanceId.substr(at + field.size(), 4)) {
    // One wrong character voids the whole field: VID_04G3 gives an empty string, not "04".
    if (!isHexDigit(c)) return {};
    digits += lower(c);
  }
  return digits;
}

bool isUsbDeviceId(std::string_view instanceId) {
  return findIgnoringCase(instanceId, "USB\\VID_") == 0 &&
         findIgnoringCase(instanceId, "&MI_") == std::string_view::npos;
}

std::string usbSerialNumberOf(std::string_view instanceId) {
  if (!isUsbDeviceId(instanceId)) return {};
  // An id with no third part, such as USB\VID_0403&PID_6001, leaves VID_0403&PID_6001 here, and
  // its '&' makes the answer empty.
  const std::string_view last = instanceId.substr(instanceId.rfind('\\') + 1);
  if (last.find('&') != std::string_view::npos) return {};
  return std::string(last);
}

}  // namespace orveka
