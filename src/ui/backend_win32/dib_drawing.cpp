/*
 * Turns a decoded image into GDI calls: one function makes a palette from its colour table, the
 * other stretches its pixels onto a device context.
 */
#include "ui/backend_win32/dib_drawing.h"

#include <vector>

namespace orveka::ui::win32 {

HPALETTE createGdiPalette(const DibImage& image) {
  const auto& entries = image.palette();
  if (entries.empty()) return nullptr;
  // LOGPALETTE already holds one entry, so the block has one to spare: 256 colours take 8 + 1024 =
  // 1032 bytes.
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(entries.size());
  auto* out = logical->palPalEntry;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out[i] = {entries[i].red, entries[i].green, entries[i].blue, 0};
  }
  return CreatePalette(logical);
}

void drawDib(HDC dc, const DibImage& image, HPALETTE palette, const DrawRect& target) {
  if (image.pixels().empty()) return;
  HPALETTE previous = nullptr;
  if (palette != nullptr) {
    // The palette must be selected and realised before the pixels are drawn, or their colours are
    // matched against the earlier one.
    previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    SetStretchBltMode(dc, COLORONCOLOR);
  }
  StretchDIBits(dc, target.x, target.y, target.width, target.height, 0, 0, image.width(),
                image.height(), image.pixels().data(),
                reinterpret_cast<const BITMAPINFO*>(image.info().data()), DIB_RGB_COLORS, SRCCOPY);
  if (previous != nullptr) SelectPalette(dc, previous, FALSE);
}

}  // namespace orveka::ui::win32
