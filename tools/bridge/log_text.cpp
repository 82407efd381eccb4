#include "log_text.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace orveka::bridge {
namespace {

// The format characters (general category Cf) and the separators (Zl, Zp) a terminal or a log
// viewer would act on or not show: ranges of code points, first and last.
constexpr std::array<std::array<char32_t, 2>, 20> kHidden = {{
    {0x00AD, 0x00AD},    // soft hyphen
    {0x0600, 0x0605},    // Arabic number signs
    {0x061C, 0x061C},    // Arabic letter mark
    {0x06DD, 0x06DD},    //
    {0x070F, 0x070F},    //
    {0x0890, 0x0891},    //
    {0x08E2, 0x08E2},    //
    {0x180E, 0x180E},    // Mongolian vowel separator
    {0x200B, 0x200F},    // zero-width characters, the direction marks
    {0x2028, 0x202E},    // the line and paragraph separators, the embeddings and overrides
    {0x2060, 0x2064},    // word joiner, invisible operators
    {0x2066, 0x206F},    // the isolates and the deprecated format characters
    {0xFEFF, 0xFEFF},    // byte order mark
    {0xFFF9, 0xFFFB},    // interlinear annotations
    {0x110BD, 0x110BD},  //
    {0x110CD, 0x110CD},  //
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0001, 0xE007F},  // tags
}};

bool hidden(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  for (const auto& range : kHidden) {
    if (c >= range[0] && c <= range[1]) return true;
  }
  return false;
}

// The code point at `at` and its length in bytes; length 0 when the bytes there are no
// well-formed UTF-8 (an overlong form, a surrogate, past U+10FFFF, a cut sequence).
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1Fu;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0Fu;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07u;
    least = 0x10000;
  } else {
    return {0, 0};
  }
  if (at + length > text.size()) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
    c = c << 6 | (byte(at + i) & 0x3Fu);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, length};
}

}  // namespace

std::string escapedForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::array<char, 16> hex{};
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = decode(text, at);
    if (length == 0) {
      std::snprintf(hex.data(), hex.size(), "\\x%02X", static_cast<std::uint8_t>(text[at]));
      out += hex.data();
      ++at;
      continue;
    }
    if (c == '\\') {
      out += "\\\\";
    } else if (hidden(c)) {
      std::snprintf(hex.data(), hex.size(), "\\u{%04X}", static_cast<unsigned>(c));
      out += hex.data();
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

}  // namespace orveka::bridge
