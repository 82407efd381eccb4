#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/cp949_text.h"

namespace orveka {
namespace {

constexpr UINT kCodePage949 = 949;

// One character's bytes: a lead byte 0x81-0xFE takes the byte after it.
std::size_t characterSize(const std::string& text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  return lead >= 0x81 && lead <= 0xFE && at + 1 < text.size() ? 2 : 1;
}

std::string utf8Of(const wchar_t* wide, int count) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, count, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, count, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::string cp949ToUtf8(std::span<const std::uint8_t> text) {
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
  const std::string in(text.begin(), end);
  std::string out;
  // Character by character, so that a byte that is no code page 949 text becomes '?' alone.
  for (std::size_t at = 0; at < in.size();) {
    const std::size_t size = characterSize(in, at);
    wchar_t wide[2] = {};
    const int got = MultiByteToWideChar(kCodePage949, MB_ERR_INVALID_CHARS, in.data() + at,
                                        static_cast<int>(size), wide, 2);
    out += got > 0 ? utf8Of(wide, got) : "?";
    at += size;
  }
  return out;
}

}  // namespace orveka
