#include "settings/key_value.h"

#include <cstring>

#include "settings/secure_wipe.h"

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

bool KeyValue::load(const SettingsBackend& backend, const char* name) {
  std::array<std::uint8_t, kDigits + 1> raw{};
  const ValueRead got = backend.read(name, raw);
  const bool ok = got.status == ValueStatus::Ok && wellFormed(raw.data(), got.size);
  wipe();
  if (ok) std::memcpy(digits_.data(), raw.data(), kDigits);
  secureWipe(raw.data(), raw.size());
  return ok;
}

}  // namespace orveka
