#include "settings/trace_path.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "settings/settings_backend.h"

namespace orveka {
namespace {

constexpr const char* kTraceSetting = "ORVEKA_TRACE";

}  // namespace

std::string traceFilePath(const SettingsBackend& settings) {
  if (const char* path = std::getenv(kTraceSetting); path != nullptr && path[0] != '\0') {
    return path;
  }
  std::array<std::uint8_t, 1024> value{};
  const ValueRead read = settings.read(kTraceSetting, value);
  if (read.status != ValueStatus::Ok) return {};
  std::string path(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(read.size));
  // A REG_SZ value may end in its NUL, a file of the settings folder in a newline.
  while (!path.empty() && (path.back() == '\0' || path.back() == '\n')) path.pop_back();
  return path.substr(0, path.find('\0'));
}

}  // namespace orveka
