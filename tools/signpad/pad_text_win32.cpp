#include <windows.h>

#include <algorithm>

#include "pad_text.h"

namespace orveka::signpad {
namespace {

constexpr UINT kPadCodePage = 949;

// One character of code page 949 (one byte, or a lead byte and its trail) as UTF-16; empty
// when the bytes are no character of it.
std::wstring wideOf(const std::uint8_t* bytes, int size) {
  wchar_t wide[4] = {};
  const int count = MultiByteToWideChar(kPadCodePage, MB_ERR_INVALID_CHARS,
                                        reinterpret_cast<const char*>(bytes), size, wide, 4);
  return count > 0 ? std::wstring(wide, static_cast<std::size_t>(count)) : std::wstring();
}

}  // namespace

// Character by character, so that a byte that does not convert becomes '?' on its own, as
// with iconv on Linux.
std::string padTextToUtf8(const std::uint8_t* bytes, std::size_t size) {
  const std::size_t length =
      static_cast<std::size_t>(std::find(bytes, bytes + size, std::uint8_t{0}) - bytes);
  std::wstring wide;
  for (std::size_t i = 0; i < length;) {
    const bool pair =
        bytes[i] >= 0x80 && i + 1 < length && IsDBCSLeadByteEx(kPadCodePage, bytes[i]);
    std::wstring one = wideOf(bytes + i, pair ? 2 : 1);
    if (one.empty()) {
      wide.push_back(L'?');
      ++i;
      continue;
    }
    wide += one;
    i += pair ? 2 : 1;
  }
  if (wide.empty()) return {};
  const int wideSize = static_cast<int>(wide.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(needed, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideSize, out.data(), needed, nullptr, nullptr);
  return out;
}

bool utf8ToPadText(const std::string& text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int wideSize =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wideSize <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), wideSize);
  BOOL lost = FALSE;
  const int needed = WideCharToMultiByte(kPadCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize,
                                         nullptr, 0, nullptr, &lost);
  if (needed <= 0 || lost) return false;
  out->resize(static_cast<std::size_t>(needed));
  WideCharToMultiByte(kPadCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, out->data(),
                      needed, nullptr, &lost);
  return !lost;
}

}  // namespace orveka::signpad
