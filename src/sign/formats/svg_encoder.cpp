#include "sign/formats/svg_encoder.h"

namespace orveka {
namespace {

void putCoordinate(std::string& out, std::uint8_t value) {
  out += std::to_string(value);
  out += ".5";
}

void putPoint(std::string& out, char command, const PenSample& point) {
  out += command;
  putCoordinate(out, point.x);
  out += ' ';
  putCoordinate(out, point.y);
}

}  // namespace

std::string svgOfStrokes(const SignStrokes& strokes) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"64\" "
      "viewBox=\"0 0 128 64\">\n"
      "<g fill=\"none\" stroke=\"#000\" stroke-width=\"1\" stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\">\n";
  // Room for the longest text up front: growing would leave copies of points in freed memory.
  // A point takes at most 12 bytes (L255.5 255.5), a stroke's element 12 more besides its first
  // point's second copy.
  out.reserve(out.size() + strokes.size() * (12 + 12 + 12) + 32);
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const PenSample& point = strokes[i];
    const bool starts = point.startsStroke || i == 0;
    if (starts) {
      if (i != 0) out += "\"/>\n";
      out += "<path d=\"";
      putPoint(out, 'M', point);
      // A stroke of one point is a line of length 0: the round caps make it a dot.
      const bool alone = i + 1 == strokes.size() || strokes[i + 1].startsStroke;
      if (alone) putPoint(out, 'L', point);
    } else {
      putPoint(out, 'L', point);
    }
  }
  if (!strokes.empty()) out += "\"/>\n";
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace orveka
