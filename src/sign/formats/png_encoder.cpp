#include "sign/formats/png_encoder.h"

#include <array>
#include <cstring>

#include "base/secure_wipe.h"
#include "sign/formats/checksums.h"
#include "sign/formats/zlib_stored.h"

namespace orveka {
namespace {

constexpr std::size_t kRowBytes = kSignImageWidth / 8;

void putBig(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFFU));
  }
}

// Length, type, data and the CRC over type and data.
void putChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
              std::size_t size) {
  putBig(out, static_cast<std::uint32_t>(size));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  putBig(out, crc32(out.data() + typeAt, 4 + size));
}

}  // namespace

std::vector<std::uint8_t> pngOfRowImage(const SignRowImage& pixels) {
  // Each scanline: filter type 0 (none), then the row's 16 bytes. The BMP block is bottom row
  // first and its 0 bits are ink, as PNG's greyscale 0 is black: the rows turn over unchanged.
  std::array<std::uint8_t, kSignImageHeight*(1 + kRowBytes)> scanlines{};
  for (int y = 0; y < kSignImageHeight; ++y) {
    std::uint8_t* line = scanlines.data() + static_cast<std::size_t>(y) * (1 + kRowBytes);
    line[0] = 0;
    std::memcpy(line + 1,
                pixels.data() + static_cast<std::size_t>(kSignImageHeight - 1 - y) * kRowBytes,
                kRowBytes);
  }
  std::vector<std::uint8_t> compressed = zlibStored(scanlines.data(), scanlines.size());

  std::vector<std::uint8_t> png;
  png.reserve(8 + 25 + 12 + compressed.size() + 12);
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.insert(png.end(), kSignature, kSignature + 8);
  std::vector<std::uint8_t> header;
  putBig(header, kSignImageWidth);
  putBig(header, kSignImageHeight);
  // Bit depth 1, colour type 0 (greyscale), deflate, adaptive filtering, no interlace.
  const std::uint8_t format[] = {1, 0, 0, 0, 0};
  header.insert(header.end(), format, format + sizeof format);
  putChunk(png, "IHDR", header.data(), header.size());
  putChunk(png, "IDAT", compressed.data(), compressed.size());
  putChunk(png, "IEND", nullptr, 0);
  // The signature's own working copies go with this call.
  secureWipe(scanlines.data(), scanlines.size());
  secureWipe(compressed.data(), compressed.size());
  return png;
}

}  // namespace orveka
