#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orveka {

enum class ValueStatus {
  Ok,        // the value was read whole
  Missing,   // no such key or value
  TooSmall,  // the value is longer than the buffer; nothing usable was read
  Failed,    // the store could not be read
};

struct ValueRead {
  ValueStatus status;
  std::size_t size;  // bytes read (Ok) or the value's full size (TooSmall)
};

// The stand-in for the key HKEY_CURRENT_USER\Software\ORVEKA: named values of raw bytes
// (REG_SZ data as the registry holds it, terminator or not).
class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;

  // Reads value `name` into `buffer`. Never creates anything. A value longer than the buffer
  // fails like a registry query with a short buffer (TooSmall).
  virtual ValueRead read(const char* name, std::span<std::uint8_t> buffer) const = 0;

  // Stores exactly `bytes` as value `name`, creating the key if needed. Atomic: a crash leaves
  // the old value or the new one. False on failure (the reason noted for the call).
  virtual bool write(const char* name, std::span<const std::uint8_t> bytes) = 0;
};

// The process's settings store for this platform.
SettingsBackend& platformSettings();

}  // namespace orveka
