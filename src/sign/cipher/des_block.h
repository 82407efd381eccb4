#pragma once

#include <array>
#include <cstdint>

namespace orveka {

// The Data Encryption Standard (FIPS 46) for one key: the 16 subkeys are built once and wiped
// when the schedule goes. Bit 1 of a block or key is the most significant bit of its first byte;
// the key's parity bits are ignored.
class DesKeySchedule {
 public:
  static constexpr std::size_t kBlockSize = 8;

  explicit DesKeySchedule(const std::uint8_t* key);
  ~DesKeySchedule();
  DesKeySchedule(const DesKeySchedule&) = delete;
  DesKeySchedule& operator=(const DesKeySchedule&) = delete;

  // Subkeys 1 to 16 (encryption) or 16 to 1 (decryption) over 8 bytes; `out` may be `in`.
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const { run(in, out, false); }
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const { run(in, out, true); }

 private:
  void run(const std::uint8_t* in, std::uint8_t* out, bool decrypting) const;

  std::array<std::uint64_t, 16> subkeys_{};  // 48 bits each, right-aligned
};

}  // namespace orveka
