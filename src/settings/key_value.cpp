/*
 * Validates, holds and erases one key of 16 hexadecimal digits. load() reads into a local buffer,
 * lets wellFormed() judge it and copies only accepted digits into the object; for a malformed
 * value whyMalformed() words the failure note.
 */
#include "settings/key_value.h"

#include <cstring>
#include <string>

#include "base/secure_wipe.h"
#include "report/failure_note.h"

namespace orveka {

KeyValue::~KeyValue() {
  wipe();
}

void KeyValue::wipe() {
  secureWipe(digits_.data(), digits_.size());
}

bool KeyValue::wellFormed(const std::uint8_t* bytes, std::size_t size) {
  // At 17 bytes the last must be a terminator; at 16 every byte must be a digit.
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
  // Fifteen digits and a newline make 16 bytes, which wellFormed() refuses; with the newline
  // dropped, this says 15.
  return std::to_string(digits) + " hexadecimal digits, 16 expected";
}

bool KeyValue::load(const SettingsBackend& backend, const char* name) {
  std::array<std::uint8_t, kDigits + 1> raw{};
  const ValueRead got = backend.read(name, raw);
  const bool ok = got.status == ValueStatus::Ok && wellFormed(raw.data(), got.size);
  wipe();
  // Only the digits are copied, as the byte after them may be a newline; the text's own terminator
  // stays untouched.
  if (ok) std::memcpy(digits_.data(), raw.data(), kDigits);
  if (!ok) {
    const std::string why =
        got.status == ValueStatus::Missing  ? "is not set"
        : got.status == ValueStatus::Failed ? "cannot be read from the settings"
        : got.status == ValueStatus::TooSmall
            ? "is malformed: " + std::to_string(got.size) + " bytes, 16 hexadecimal digits expected"
            : "is malformed: " + whyMalformed(raw.data(), got.size);
    report::noteFailure(std::string(name) + " " + why);
  }
  secureWipe(raw.data(), raw.size());
  return ok;
}

}  // namespace orveka
