#include "sign/formats/points_json_encoder.h"

namespace orveka {

void appendStrokeList(std::span<const PenSample> strokes, std::string& out) {
  out += '[';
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
  out += ']';
}

std::string pointsJsonOfStrokes(const SignStrokes& strokes) {
  std::string out = "{\"width\":128,\"height\":64,\"strokes\":";
  out.reserve(out.size() + strokes.size() * kStrokeListPointRoom + 8);
  appendStrokeList(strokes, out);
  out += '}';
  return out;
}

}  // namespace orveka
