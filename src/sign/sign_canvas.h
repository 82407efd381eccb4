#pragma once

#include <array>
#include <cstdint>

#include "sign/codec/sign_images.h"

namespace orveka {

// The signature as the pad draws it: a 128 x 64 one-bit picture in the pad's coordinates, with
// strokes rasterised as one-pixel lines. Window backends show it live; the PDX-IMG capture turns
// it into the row image that the library encodes itself.
class SignCanvas {
 public:
  static constexpr int kWidth = kSignImageWidth;
  static constexpr int kHeight = kSignImageHeight;

  void clear() { pixels_.fill(0); }
  // A line from (x0, y0) to (x1, y1), both ends included; points off the canvas are clipped.
  void drawLine(int x0, int y0, int x1, int y1);
  bool ink(int x, int y) const;
  bool empty() const;

  // Row layout: bottom row first, most significant bit leftmost, 0 = ink.
  void toRowImage(SignRowImage& out) const;

 private:
  void plot(int x, int y);

  std::array<std::uint8_t, kSignImageBytes> pixels_{};  // row-major, 16 bytes a row, 1 = ink
};

}  // namespace orveka
