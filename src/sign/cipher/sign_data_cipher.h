#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "settings/settings_backend.h"

namespace orveka {

enum class CipherDirection : std::uint8_t { Decryption, Encryption };

// What the last decrypt / encrypt did, so a caller can tell missing key
// material from a refused length (both give a result of 0).
enum class CipherStatus : std::uint8_t {
  Ok,
  Refused,      // a length or capacity the operation does not take, or nothing to do
  KeysMissing,  // Sign-Key or Sign-MasterKey missing or not 16 upper-case hex digits
};

// Sign data is a sign frame encrypted with DES in ECB mode under a working key derived at every
// call from the settings Sign-Key (value V) and Sign-MasterKey (M): D_M(V) to decrypt what the
// pad sends, E_M(V) to encrypt what the library builds itself. The working key and the key texts
// live only for the call and are wiped before it returns.
class SignDataCipher {
 public:
  static constexpr std::uint16_t kBufferSize = 1536;
  static constexpr std::size_t kBlockSize = 8;

  // Keys come from the process's settings store.
  SignDataCipher();
  // Keys come from `settings`, which must outlive the cipher.
  explicit SignDataCipher(const SettingsBackend& settings);

  // True when both key values are present and well formed. Checks and forgets them.
  bool keysAvailable() const;

  CipherStatus lastStatus() const { return lastStatus_; }

  // Decrypts `length` bytes (a multiple of 8, at most `outCapacity`) from `in` into `out`, which
  // may be `in`. Returns `length`, or 0 with `out` untouched.
  std::uint16_t decrypt(std::uint8_t* out, std::uint16_t outCapacity, const std::uint8_t* in,
                        std::uint16_t length);

  // Encrypts `length` bytes from `in` into `out` as whole blocks, the last one completed with
  // zero bytes (nothing past `length` is read). Returns `length` rounded up to a multiple of 8,
  // or 0 (nothing written) when `length` is 0 or the rounded length exceeds `outCapacity`.
  std::uint16_t encrypt(std::uint8_t* out, std::uint16_t outCapacity, const std::uint8_t* in,
                        std::uint16_t length);

  // Derives the working key of one direction into `key` (8 bytes). False (key cleared) when the
  // key values are missing or malformed.
  bool deriveWorkingKey(CipherDirection direction, std::uint8_t* key) const;

  // One DES block (FIPS 46): mode 0 encrypts, mode 1 decrypts; bit 1 is the MSB of byte 0,
  // parity bits ignored. `out` may be `in`.
  static void desBlock(std::uint8_t mode, const std::uint8_t* in, const std::uint8_t* key,
                       std::uint8_t* out);

  // Converts `digitCount` hex digits of `text` into (digitCount + 1) / 2 bytes of `out`; a
  // character that is not a hex digit counts as 0, and the walk stops moving at a NUL.
  static std::uint8_t* hexToBytes(std::uint8_t* out, const char* text, std::uint16_t digitCount);

  // Copies the low 16 bits of `length` bytes when they fit in `dstCapacity`. Returns `length`,
  // or 0 (nothing copied).
  static std::uint16_t copyBounded(std::uint8_t* dst, std::uint16_t dstCapacity,
                                   const std::uint8_t* src, std::uint32_t length);

 private:
  const SettingsBackend& settings_;
  CipherStatus lastStatus_ = CipherStatus::Ok;
};

}  // namespace orveka
