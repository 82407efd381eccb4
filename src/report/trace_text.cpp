#include "report/trace_text.h"

#include <cstdint>

namespace orveka::report {
namespace {

// The length of the valid UTF-8 sequence at `at` and its code point; 0 for an invalid one.
std::size_t sequenceAt(std::string_view text, std::size_t at, char32_t& point) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t lowest = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1FU;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0FU;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07U;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80) return 0;
    point = point << 6 | (byte(i) & 0x3FU);
  }
  // Overlong forms, surrogates and points past U+10FFFF are no valid UTF-8.
  if (point < lowest || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0;
  return length;
}

bool isControl(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029;
}

void appendEscaped(std::string& out, std::uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0x0FU]);
}

}  // namespace

std::string escapedForTrace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t point = 0;
    const std::size_t length = sequenceAt(text, at, point);
    if (length == 0 || isControl(point)) {
      // An invalid byte is escaped alone; the next one may start a valid sequence.
      const std::size_t escaped = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < escaped; ++i) {
        appendEscaped(out, static_cast<std::uint8_t>(text[at + i]));
      }
      at += escaped;
      continue;
    }
    if (point == '\\') out.push_back('\\');
    out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

}  // namespace orveka::report
