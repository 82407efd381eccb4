/*
 * Both checksums run byte by byte from the caller's running value; CRC-32 takes one lookup per
 * byte in a table built at compile time.
 */
#include "sign/formats/checksums.h"

#include <array>

namespace orveka {
namespace {

constexpr std::array<std::uint32_t, 256> crcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = crcTable();

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t running) {
  // Undoes the final inversion of the previous piece, so the register continues where it stopped.
  std::uint32_t c = running ^ 0xFFFFFFFFU;
  for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFFU] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

std::uint32_t adler32(const std::uint8_t* data, std::size_t size, std::uint32_t running) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = running & 0xFFFFU;
  std::uint32_t b = running >> 16;
  for (std::size_t i = 0; i < size; ++i) {
    // Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half.
    a = (a + data[i]) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

}  // namespace orveka
