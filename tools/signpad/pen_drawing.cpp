/*
 * Turns pen points into ink in a one-bit row image, joining each point to the last one of its
 * stroke; a point outside the area or a lifted pen breaks the chain.
 */
#include "pen_drawing.h"

#include <cstdlib>

namespace orveka::signpad {

PenDrawing::PenDrawing() {
  clear();
}

void PenDrawing::clear() {
  image_.fill(0xFF);  // all paper
  last_.reset();
}

void PenDrawing::ink(int x, int y) {
  // Rows are stored bottom up and a cleared bit is ink: (10, 63) clears 0x20 in byte 1.
  image_[static_cast<std::size_t>((63 - y) * 16 + x / 8)] &=
      static_cast<std::uint8_t>(~(0x80u >> static_cast<unsigned>(x % 8)));
}

void PenDrawing::point(int x, int y) {
  if (x < 0 || x > 127 || y < 0 || y > 63) {
    last_.reset();
    return;
  }
  // A straight line from the stroke's last point (Bresenham), both ends inked.
  auto [x0, y0] = last_.value_or(std::pair{x, y});
  const int dx = std::abs(x - x0);
  const int dy = -std::abs(y - y0);
  const int stepX = x0 < x ? 1 : -1;
  const int stepY = y0 < y ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    ink(x0, y0);
    if (x0 == x && y0 == y) break;
    // From (0, 0) to (2, 1) the error starts at 2 - 1 = 1, and the inked pixels are (0, 0), (1, 1)
    // and (2, 1).
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y0 += stepY;
    }
  }
  last_ = std::pair{x, y};
}

}  // namespace orveka::signpad
