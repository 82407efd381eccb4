#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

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

  // Takes the digits of a value as read: exactly 16 digits 0-9, A-F, optionally followed by one
  // NUL or one newline. False (and the digits cleared) for a malformed value. The settings load
  // it (settings/key_setting.h).
  bool take(const std::uint8_t* bytes, std::size_t size);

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
