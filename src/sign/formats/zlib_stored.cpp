#include "sign/formats/zlib_stored.h"

#include <algorithm>

#include "sign/formats/checksums.h"

namespace orveka {
namespace {

constexpr std::size_t kMaxStoredBlock = 65535;

}  // namespace

std::vector<std::uint8_t> zlibStored(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> out;
  const std::size_t blocks =
      std::max<std::size_t>(1, (size + kMaxStoredBlock - 1) / kMaxStoredBlock);
  out.reserve(2 + blocks * 5 + size + 4);
  // 0x78 0x01: deflate with a 32 KB window, no dictionary, the check bits making it a multiple
  // of 31.
  out.push_back(0x78);
  out.push_back(0x01);
  std::size_t at = 0;
  do {
    const std::size_t length = std::min(kMaxStoredBlock, size - at);
    const bool last = at + length == size;
    out.push_back(last ? 0x01 : 0x00);  // BFINAL, BTYPE 00 (stored), padded to the byte
    out.push_back(static_cast<std::uint8_t>(length & 0xFFU));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length & 0xFFU));
    out.push_back(static_cast<std::uint8_t>((~length >> 8) & 0xFFU));
    out.insert(out.end(), data + at, data + at + length);
    at += length;
  } while (at < size);
  const std::uint32_t check = adler32(data, size);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>((check >> shift) & 0xFFU));
  }
  return out;
}

}  // namespace orveka
