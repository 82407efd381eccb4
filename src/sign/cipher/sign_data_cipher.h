#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/key_value.h"

namespace orveka {

enum class CipherDirection : std::uint8_t { Decryption, Encryption };

// What the last decrypt / encrypt did, so a caller can tell missing key
// material from a refused length (both give a result of 0).
enum class CipherStatus : std::uint8_t {
  Ok,
  Refused,      // a length or capacity the operation does not take, or nothing to do
  KeysMissing,  // the cipher was given no usable key value (Sign-Key or Sign-MasterKey)
};

// Sign data is a sign frame encrypted with DES in ECB mode under a working key derived from the
// key value V (Sign-Key) and the master key M (Sign-MasterKey): D_M(V) to decrypt what the pad
// sends, E_M(V) to encrypt what the library builds itself. The cipher is given its keys by whoever
// loaded them and holds only the two working keys, wiped when it goes; it reads nothing itself.
class SignDataCipher {
 public:
  static constexpr std::uint16_t kBufferSize = 1536;
  static constexpr std::size_t kBlockSize = 8;
  static constexpr std::size_t kKeySize = 8;

  // From the two key values as loaded; a value that did not load leaves the cipher without keys.
  SignDataCipher(const KeyValue& value, const KeyValue& master);
  // From the key material itself: kKeySize bytes each of V and M.
  SignDataCipher(const std::uint8_t* value, const std::uint8_t* master);
  ~SignDataCipher();
  SignDataCipher(const SignDataCipher&) = delete;
  SignDataCipher& operator=(const SignDataCipher&) = delete;

  // True when the cipher was given both keys.
  bool keysAvailable() const { return keysAvailable_; }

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

  // Copies the working key of one direction into `key` (8 bytes). False (key cleared) when the
  // cipher has no keys.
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
  void takeKeys(const std::uint8_t* value, const std::uint8_t* master);
  void wipeKeys();

  std::array<std::uint8_t, kKeySize> decryptionKey_{};  // D_M(V)
  std::array<std::uint8_t, kKeySize> encryptionKey_{};  // E_M(V)
  bool keysAvailable_ = false;
  CipherStatus lastStatus_ = CipherStatus::Ok;
};

}  // namespace orveka
