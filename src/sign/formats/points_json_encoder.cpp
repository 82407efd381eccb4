#include "sign/formats/points_json_encoder.h"

namespace orveka {

std::string pointsJsonOfStrokes(const SignStrokes& strokes) {
  std::string out = "{\"width\":128,\"height\":64,\"strokes\":[";
  // Room for the longest text up front: growing would leave copies of points in freed memory.
  // A point takes at most 36 bytes ({"x":255,"y":255,"time":4294967295},), a stroke's frame 14.
  out.reserve(out.size() + strokes.size() * (36 + 14) + 8);
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const PenSample& point = strokes[i];
    if (point.startsStroke || i == 0) {
      if (i != 0) out += "]},";
      out += "{\"points\":[";
    } else {
      out += ',';
    }
    out += "{\"x\":";
    out += std::to_string(point.x);
    out += ",\"y\":";
    out += std::to_string(point.y);
    out += ",\"time\":";
    out += std::to_string(point.ms);
    out += '}';
  }
  if (!strokes.empty()) out += "]}";
  out += "]}";
  return out;
}

}  // namespace orveka
