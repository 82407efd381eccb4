#pragma once

#include <array>
#include <string>

#include "settings/settings_backend.h"

namespace orveka {

// A key value (Sign-Key, Sign-MasterKey, Pin-Key) as 16 upper-case hexadecimal digits and a NUL.
// The digits are wiped when the object goes, so a key lives no longer than the call that needs it.
class KeyValue {
 public:
  static constexpr std::size_t kDigits = 16;

  KeyValue() = default;
  KeyValue(const KeyValue&) = delete;
  KeyValue& operator=(const KeyValue&) = delete;
  ~KeyValue();

  // Reads and validates the value `name`: exactly 16 digits 0-9, A-F, optionally followed by one
  // NUL or one newline. False (and the digits cleared, the reason noted) for a missing or
  // malformed value.
  bool load(const SettingsBackend& backend, const char* name);

  const char* text() const { return digits_.data(); }
  bool valid() const { return digits_[0] != '\0'; }

  static bool wellFormed(const std::uint8_t* bytes, std::size_t size);
  // What is wrong with a value that is not well formed, without its characters.
  static std::string whyMalformed(const std::uint8_t* bytes, std::size_t size);

 private:
  void wipe();
  std::array<char, kDigits + 1> digits_{};
};

}  // namespace orveka
