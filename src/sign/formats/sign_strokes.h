#pragma once

#include <cstdint>
#include <vector>

namespace orveka {

// One pen point as the PC received it: the pad's coordinates (x 0..127 left to right, y 0..63
// top to bottom, though a pad may send any byte) and its arrival time in ms since the signature
// began. A point that starts a stroke follows a pen-up, or is the signature's first.
struct PenSample {
  std::uint8_t x = 0;
  std::uint8_t y = 0;
  bool startsStroke = false;
  std::uint32_t ms = 0;
};

// The strokes of a signature, point after point in one flat list, so that a recording can take
// its whole room at once and no copy of a point is ever left behind in freed memory.
using SignStrokes = std::vector<PenSample>;

}  // namespace orveka
