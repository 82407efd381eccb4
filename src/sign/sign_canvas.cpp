/*
 * Sets and tests single bits of a packed picture, draws lines through the clipping plot, and
 * copies the result out upside down and inverted.
 */
#include "sign/sign_canvas.h"

#include <algorithm>
#include <cstdlib>

namespace orveka {

void SignCanvas::plot(int x, int y) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
  // Pixel (10, 2) is byte 2 * 16 + 1 = 33, bit 0x80 >> 2 = 0x20.
  pixels_[static_cast<std::size_t>(y * 16 + x / 8)] |=
      static_cast<std::uint8_t>(0x80u >> static_cast<unsigned>(x % 8));
}

bool SignCanvas::ink(int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return false;
  return (pixels_[static_cast<std::size_t>(y * 16 + x / 8)] &
          (0x80u >> static_cast<unsigned>(x % 8))) != 0;
}

bool SignCanvas::empty() const {
  return std::all_of(pixels_.begin(), pixels_.end(), [](std::uint8_t b) { return b == 0; });
}

void SignCanvas::drawLine(int x0, int y0, int x1, int y1) {
  // Bresenham over the whole line; clipping happens per pixel, which is cheap at this size.
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot(x0, y0);
    if (x0 == x1 && y0 == y1) break;
    // Both tests use the error from before either step, so one pass can move diagonally: from (0,
    // 0) to (4, 2), twice is 4 and (1, 1) follows.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

void SignCanvas::toRowImage(SignRowImage& out) const {
  for (int y = 0; y < kHeight; ++y) {
    for (int b = 0; b < 16; ++b) {
      // Row 0 lands at byte 63 * 16 = 1008.
      out[static_cast<std::size_t>((kHeight - 1 - y) * 16 + b)] =
          static_cast<std::uint8_t>(~pixels_[static_cast<std::size_t>(y * 16 + b)]);
    }
  }
}

}  // namespace orveka
