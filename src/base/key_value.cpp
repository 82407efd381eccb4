#include "base/key_value.h"

#include <cstring>
#include <string>

#include "base/secure_wipe.h"

namespace orveka {

KeyValue::~KeyValue() {
  wipe();
}

void KeyValue::wipe() {
  secureWipe(digits_.data(), digits_.size());
}

bool KeyValue::wellFormed(const std::uint8_t* bytes, std::size_t size) {
  if (size == kDigits + 1) {
    if (bytes[kDigits] != '\0' && bytes[kDigits] != '\n') return false;
  } else if (size != kDigits) {
    return false;
  }
  for (std::size_t i = 0; i < kDigits; ++i) {
    const std::uint8_t c = bytes[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::string KeyValue::whyMalformed(const std::uint8_t* bytes, std::size_t size) {
  // One trailing NUL or newline is the value's end, not a character of it.
  if (size != 0 && (bytes[size - 1] == '\0' || bytes[size - 1] == '\n')) --size;
  std::size_t digits = 0;
  bool lowerCase = false;
  bool other = false;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t c = bytes[i];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
      ++digits;
    } else if (c >= 'a' && c <= 'f') {
      lowerCase = true;
    } else {
      other = true;
    }
  }
  // Counts and kinds of characters only: the value itself is never part of a message.
  if (lowerCase) return "lower-case hexadecimal digits, upper case (0-9, A-F) expected";
  if (other) return "characters other than hexadecimal digits (0-9, A-F)";
  return std::to_string(digits) + " hexadecimal digits, 16 expected";
}

bool KeyValue::take(const std::uint8_t* bytes, std::size_t size) {
  const bool ok = wellFormed(bytes, size);
  wipe();
  if (ok) std::memcpy(digits_.data(), bytes, kDigits);
  return ok;
}

}  // namespace orveka
