#include "settings/registry_settings_win32.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/os.h"
#include "report/failure_note.h"

namespace orveka {

ValueRead RegistrySettings::read(const char* name, std::span<std::uint8_t> buffer) const {
  // Opening (never creating) the key: a read leaves no trace in the registry.
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_QUERY_VALUE, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return {ValueStatus::Missing, 0};
  if (opened != ERROR_SUCCESS) return {ValueStatus::Failed, 0};
  DWORD size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
  const LONG queried = RegQueryValueExA(key, name, nullptr, nullptr,
                                        buffer.empty() ? nullptr : buffer.data(), &size);
  RegCloseKey(key);
  switch (queried) {
    case ERROR_SUCCESS:
      // A null data pointer only asks for the size: an empty buffer fits only an empty value.
      if (buffer.empty() && size != 0) return {ValueStatus::TooSmall, size};
      return {ValueStatus::Ok, size};
    case ERROR_MORE_DATA:
      return {ValueStatus::TooSmall, size};
    case ERROR_FILE_NOT_FOUND:
      return {ValueStatus::Missing, 0};
    default:
      return {ValueStatus::Failed, 0};
  }
}

bool RegistrySettings::write(const char* name, std::span<const std::uint8_t> bytes) {
  const auto failed = [name](LONG error) {
    report::noteFailure(report::Reason::FileFailed,
                        std::string(name) + " cannot be written in HKEY_CURRENT_USER\\" + kKeyPath +
                            ": " + systemErrorText(static_cast<int>(error)));
    return false;
  };
  if (bytes.size() > MAXDWORD) return failed(ERROR_INVALID_PARAMETER);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    const LONG created =
        RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    if (created != ERROR_SUCCESS) return failed(created);
  }
  // The byte count is the caller's: a 10-byte model record or the single byte of New-Sign.
  // RegSetValueExA counts one more byte for REG_SZ data whose count stops just before a NUL
  // (it reads that byte, past the count); a copy followed by a non-NUL byte keeps the value to
  // exactly the bytes given and the read inside our own buffer.
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  data.push_back(0xFF);
  const LONG set =
      RegSetValueExA(key, name, 0, REG_SZ, data.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return set == ERROR_SUCCESS || failed(set);
}

SettingsBackend& platformSettings() {
  static RegistrySettings settings;
  return settings;
}

}  // namespace orveka
