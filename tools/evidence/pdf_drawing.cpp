#include "pdf_drawing.h"

#include <algorithm>
#include <cstdio>

namespace orveka::evidence {
namespace {

void appendNumber(double value, std::string& out) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  out += text;
}

}  // namespace

std::string strokeDrawing(const std::vector<std::vector<RecordPoint>>& strokes, double width,
                          double height) {
  const double scale = std::min(width / 128.0, height / 64.0);
  const double left = (width - 128.0 * scale) / 2;
  const double bottom = (height - 64.0 * scale) / 2;
  std::string out = "q 0 0 0 RG 1 J 1 j ";
  appendNumber(std::max(scale * 1.2, 0.5), out);
  out += " w\n";
  const auto point = [&](const RecordPoint& p, const char* op) {
    appendNumber(left + (p.x + 0.5) * scale, out);
    out += ' ';
    appendNumber(bottom + (64.0 - (p.y + 0.5)) * scale, out);
    out += op;
  };
  for (const auto& stroke : strokes) {
    if (stroke.empty()) continue;
    point(stroke.front(), " m ");
    // A one-point stroke is a line from the point to itself: the round cap draws the dot.
    if (stroke.size() == 1) point(stroke.front(), " l ");
    for (std::size_t i = 1; i < stroke.size(); ++i) point(stroke[i], " l ");
    out += "S\n";
  }
  out += "Q\n";
  return out;
}

}  // namespace orveka::evidence
