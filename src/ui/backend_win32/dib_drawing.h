#pragma once

#include <windows.h>

#include "ui/presentation/background_layout.h"
#include "ui/presentation/dib_image.h"

namespace orveka::ui::win32 {

// The image's logical palette as a GDI palette; null for an image without one. The caller
// deletes it.
HPALETTE createGdiPalette(const DibImage& image);

// Draws the whole image scaled into `target`; with a palette, realised in the foreground first
// and the earlier palette selected back afterwards.
void drawDib(HDC dc, const DibImage& image, HPALETTE palette, const DrawRect& target);

}  // namespace orveka::ui::win32
