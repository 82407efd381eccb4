/*
 * Cuts a raw port value down to its path: "/dev/ttyS0\n" plus a NUL gives "/dev/ttyS0", a lone
 * newline gives nothing.
 */
#include "settings/port_value.h"

#include <algorithm>

namespace orveka {

std::optional<std::string> portDevicePath(std::span<const std::uint8_t> value) {
  const auto end = std::find(value.begin(), value.end(), std::uint8_t{0});
  std::string path(value.begin(), end);
  if (!path.empty() && path.back() == '\n') path.pop_back();
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace orveka
