/*
 * Turns an uncompressed BMP into a 40-byte header with colour table in info_ and rows in pixels_,
 * and reads single pixels back. Sizes, depth and stride are worked out from info_ on demand, so
 * they follow the last successful load. loadBmp does the checking that the other methods rely on;
 * an empty info_ stands for no image.
 */
#include "ui/presentation/dib_image.h"

#include <cstring>

#include "ui/resources/dialog_bitmaps.h"

namespace orveka {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::int32_t sle32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(le32(p));
}

// Rounds a row up to whole 32-bit units: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
// units, 32 bytes.
std::size_t strideFor(std::uint32_t width, std::uint32_t bits) {
  return ((std::size_t{width} * bits + 31) / 32) * 4;
}

}  // namespace

int DibImage::loadResource(std::uint16_t resourceId) {
  // An unknown id gives an empty span, which fails loadBmp's size check and returns 0.
  return loadBmp(dialogBitmap(resourceId));
}

int DibImage::loadBmp(std::span<const std::uint8_t> file) {
  // Everything is checked before the old image is replaced, so a bad file changes nothing.
  if (file.size() < kFileHeaderSize + kInfoHeaderSize || file[0] != 'B' || file[1] != 'M') return 0;
  const std::uint8_t* header = file.data() + kFileHeaderSize;
  const std::uint32_t pixelOffset = le32(file.data() + 10);
  const std::uint32_t headerSize = le32(header);
  const std::int32_t width = sle32(header + 4);
  const std::int32_t height = sle32(header + 8);
  const std::uint16_t bits = le16(header + 14);
  const std::uint32_t compression = le32(header + 16);
  const std::uint32_t used = le32(header + 32);
  // Refusing negative heights shuts out top-down bitmaps, so colourAt can count on the bottom row
  // being first. The limit of 0x4000 a side keeps stride times height within 32 bits.
  if (headerSize < kInfoHeaderSize || width <= 0 || height <= 0 || width > 0x4000 ||
      height > 0x4000 || compression != 0) {
    return 0;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return 0;
  // An 8-bit file with a used count of 16 supplies 16 entries; a count of 0, or one above 256,
  // means all 256. At 24 bits there is no table.
  const std::size_t fullTable = bits <= 8 ? std::size_t{1} << bits : 0;
  const std::size_t colours = used != 0 && used < fullTable ? used : fullTable;
  const std::size_t tableAt = kFileHeaderSize + headerSize;
  const std::size_t stride = strideFor(static_cast<std::uint32_t>(width), bits);
  const std::size_t pixelBytes = stride * static_cast<std::size_t>(height);
  if (tableAt + colours * 4 > file.size() || pixelOffset < tableAt + colours * 4 ||
      pixelOffset > file.size() || file.size() - pixelOffset < pixelBytes) {
    return 0;
  }
  // Space for the full table is zeroed first, so a pixel index beyond the colours in the file
  // reads as black.
  info_.assign(kInfoHeaderSize + fullTable * 4, 0);
  std::memcpy(info_.data(), header, kInfoHeaderSize);
  // The file's header may be longer than 40 bytes, but here the table follows byte 40 directly, so
  // the size field is rewritten to match.
  info_[0] = static_cast<std::uint8_t>(kInfoHeaderSize);
  info_[1] = info_[2] = info_[3] = 0;
  if (colours != 0) std::memcpy(info_.data() + kInfoHeaderSize, file.data() + tableAt, colours * 4);
  pixels_.assign(file.begin() + pixelOffset,
                 file.begin() + pixelOffset + static_cast<long>(pixelBytes));
  createPalette();
  reserved_ = 0;
  return 1;
}

int DibImage::width() const {
  return info_.empty() ? 0 : sle32(info_.data() + 4);
}
int DibImage::height() const {
  return info_.empty() ? 0 : sle32(info_.data() + 8);
}
int DibImage::bitCount() const {
  return info_.empty() ? 0 : le16(info_.data() + 14);
}

int DibImage::colourCount() const {
  if (info_.empty()) return 0;
  const std::uint32_t used = le32(info_.data() + 32);
  // This can exceed the stored table, or be set at 24 bits where no table is kept; createPalette
  // therefore caps it by the table's size.
  if (used != 0) return static_cast<int>(used);
  return bitCount() <= 8 ? 1 << bitCount() : 0;
}

std::span<const std::uint8_t> DibImage::colourTable() const {
  if (info_.size() <= kInfoHeaderSize) return {};
  return std::span<const std::uint8_t>(info_).subspan(kInfoHeaderSize);
}

std::size_t DibImage::stride() const {
  return strideFor(static_cast<std::uint32_t>(width()), static_cast<std::uint32_t>(bitCount()));
}

int DibImage::createPalette() {
  palette_.clear();
  if (info_.empty() || bitCount() > 8) return 0;
  const std::span<const std::uint8_t> table = colourTable();
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(colourCount()), table.size() / 4);
  for (std::size_t i = 0; i < count; ++i) {
    // Table entries are stored blue, green, red, so the order is turned round here.
    palette_.push_back({table[i * 4 + 2], table[i * 4 + 1], table[i * 4], 0});
  }
  return palette_.empty() ? 0 : 1;
}

std::uint32_t DibImage::colourAt(int x, int y) const {
  if (pixels_.empty() || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
  // With a height of 10, y = 0 reads stored row 9.
  const std::uint8_t* row = pixels_.data() + stride() * static_cast<std::size_t>(height() - 1 - y);
  const int bits = bitCount();
  if (bits == 24) {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
  if (bits != 1 && bits != 4 && bits != 8) return 0;  // the only depths loadBmp takes
  // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 falls in byte 3 / 2 = 1 with
  // shift 8 - 4 * 2 = 0, the low half.
  const int perByte = 8 / bits;
  const std::uint8_t byte = row[static_cast<std::size_t>(x / perByte)];
  const int shift = 8 - bits * (x % perByte + 1);
  const std::size_t index = (byte >> shift) & ((1u << bits) - 1);
  const std::span<const std::uint8_t> table = colourTable();
  if (index * 4 + 3 > table.size()) return 0;
  return std::uint32_t{table[index * 4 + 2]} << 16 | std::uint32_t{table[index * 4 + 1]} << 8 |
         table[index * 4];
}

}  // namespace orveka
