#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orveka {

// A device-independent bitmap in memory: the 40-byte information header with its colour table,
// and the pixel rows (bottom row first, each padded to a multiple of 4 bytes). Pictures of at
// most 8 bits a pixel also get a palette built from the colour table.
class DibImage {
 public:
  struct PaletteEntry {
    std::uint8_t red, green, blue, flags;
  };

  DibImage() = default;
  virtual ~DibImage() = default;
  DibImage(const DibImage&) = delete;
  DibImage& operator=(const DibImage&) = delete;

  // Loads one of the library's own bitmaps. Non-zero on success; 0 leaves the image as it was.
  int loadResource(std::uint16_t resourceId);
  // Builds the image from the bytes of a BMP file (uncompressed, 1 to 8 or 24 bits a pixel).
  int loadBmp(std::span<const std::uint8_t> file);
  // (Re)builds the palette from the colour table; non-zero when a palette exists afterwards.
  int createPalette();

  int width() const;
  int height() const;
  int bitCount() const;
  int colourCount() const;
  std::span<const std::uint8_t> info() const { return info_; }
  std::span<const std::uint8_t> colourTable() const;
  // Empty when no image is loaded.
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  const std::vector<PaletteEntry>& palette() const { return palette_; }
  std::size_t stride() const;
  // The colour of pixel (x, y), y = 0 the top row, as 0x00RRGGBB.
  std::uint32_t colourAt(int x, int y) const;

 private:
  std::vector<std::uint8_t> info_;
  std::vector<std::uint8_t> pixels_;
  std::vector<PaletteEntry> palette_;
  std::uint32_t reserved_ = 0;
};

}  // namespace orveka
