/*
 * Converts UTF-8 to code page 949 by way of UTF-16, measuring each result before writing it, and
 * fails where a character would be lost.
 */
#include <windows.h>

#include "pad_text.h"

namespace orveka::signpad {
namespace {

constexpr UINT kPadCodePage = 949;

}  // namespace

bool utf8ToPadText(const std::string& text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  // The flag makes malformed UTF-8 fail with 0 instead of being replaced.
  const int wideSize =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wideSize <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), wideSize);
  BOOL lost = FALSE;
  // Without best-fit matching, a character that has no exact form sets `lost` instead of turning
  // into a lookalike.
  const int needed = WideCharToMultiByte(kPadCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize,
                                         nullptr, 0, nullptr, &lost);
  if (needed <= 0 || lost) return false;
  out->resize(static_cast<std::size_t>(needed));
  WideCharToMultiByte(kPadCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, out->data(),
                      needed, nullptr, &lost);
  return !lost;
}

}  // namespace orveka::signpad
