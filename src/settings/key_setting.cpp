/*
 * Fetches one key value from a settings backend into a KeyValue and, on failure, notes why in
 * words that leave out the value.
 */
#include "settings/key_setting.h"

#include <array>
#include <string>

#include "base/secure_wipe.h"
#include "report/failure_note.h"
#include "settings/settings_backend.h"

namespace orveka {

bool loadKeyValue(const SettingsBackend& backend, const char* name, KeyValue& key) {
  // One byte more than the digits leaves room for a trailing NUL or newline.
  std::array<std::uint8_t, KeyValue::kDigits + 1> raw{};
  const ValueRead got = backend.read(name, raw);
  const bool read = got.status == ValueStatus::Ok;
  // A value that was not read clears the key as a malformed one does.
  const bool ok = key.take(raw.data(), read ? got.size : 0) && read;
  if (!ok) {
    const std::string why =
        got.status == ValueStatus::Missing  ? "is not set"
        : got.status == ValueStatus::Failed ? "cannot be read from the settings"
        : got.status == ValueStatus::TooSmall
            ? "is malformed: " + std::to_string(got.size) + " bytes, 16 hexadecimal digits expected"
            : "is malformed: " + KeyValue::whyMalformed(raw.data(), got.size);
    report::noteFailure(std::string(name) + " " + why);
  }
  // The raw copy of the key is wiped on success and failure alike, after the last use of it.
  secureWipe(raw.data(), raw.size());
  return ok;
}

}  // namespace orveka
