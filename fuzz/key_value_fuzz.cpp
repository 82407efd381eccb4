// Key values (Sign-Key, Sign-MasterKey, Pin-Key) as the store may hold them: only 16 upper-case
// hexadecimal digits, optionally one NUL or newline, are ever taken, and a refused value leaves
// no digits behind.
#include <cstdint>
#include <cstring>
#include <span>

#include "base/key_value.h"
#include "settings/key_setting.h"
#include "settings/settings_backend.h"

namespace {

using namespace orveka;

// Gives the same bytes for every setting name, so the name passed to loadKeyValue selects nothing
// here.
class OneValue final : public SettingsBackend {
 public:
  OneValue(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  ValueRead read(const char*, std::span<std::uint8_t> buffer) const override {
    // An oversized value copies nothing and reports its full length.
    if (size_ > buffer.size()) return {ValueStatus::TooSmall, size_};
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size_ != 0) std::memcpy(buffer.data(), data_, size_);
    return {ValueStatus::Ok, size_};
  }
  bool write(const char*, std::span<const std::uint8_t>) override { return false; }

 private:
  // Borrowed from the fuzzer's input, so the object must not outlive the run.
  const std::uint8_t* data_;
  std::size_t size_;
};

bool isUpperHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool wellFormed = KeyValue::wellFormed(data, size);
  const OneValue value(data, size);
  KeyValue key;
  const bool loaded = loadKeyValue(value, "Sign-Key", key);
  // The direct check, the load through the backend and the key's own state must all agree.
  if (loaded != wellFormed || key.valid() != loaded) __builtin_trap();
  const char* text = key.text();
  if (loaded) {
    // A length of kDigits proves that the terminator directly follows the digits.
    if (std::strlen(text) != KeyValue::kDigits || std::memcmp(text, data, KeyValue::kDigits) != 0) {
      __builtin_trap();
    }
    for (std::size_t i = 0; i < KeyValue::kDigits; ++i) {
      if (!isUpperHex(text[i])) __builtin_trap();
    }
    // The size test comes first because a value of exactly kDigits bytes has no byte at that
    // index.
    if (size != KeyValue::kDigits && data[KeyValue::kDigits] != '\0' &&
        data[KeyValue::kDigits] != '\n') {
      __builtin_trap();
    }
  } else if (text[0] != '\0') {
    __builtin_trap();
  }
  return 0;
}
