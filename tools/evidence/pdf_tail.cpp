/*
 * Finds where a PDF's newest cross-reference section starts by searching backwards through the
 * file's tail.
 */
#include "pdf_tail.h"

#include <algorithm>
#include <string_view>

namespace orveka::evidence {

std::optional<std::uint64_t> lastStartxref(const std::uint8_t* pdf, std::size_t size) {
  constexpr std::string_view kKeyword = "startxref";
  const std::size_t from = size > 1024 ? size - 1024 : 0;
  const std::string_view tail(reinterpret_cast<const char*>(pdf) + from, size - from);
  const std::size_t at = tail.rfind(kKeyword);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t i = at + kKeyword.size();
  while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\r' || tail[i] == '\n')) ++i;
  std::uint64_t offset = 0;
  std::size_t digits = 0;
  // Nineteen digits at most, since 9999999999999999999 still fits 64 bits and a twentieth digit
  // could overflow. For "startxref\n4096\n" this gives 4096.
  for (; i < tail.size() && tail[i] >= '0' && tail[i] <= '9' && digits < 19; ++i, ++digits) {
    offset = offset * 10 + static_cast<std::uint64_t>(tail[i] - '0');
  }
  if (digits == 0 || offset >= size) return std::nullopt;
  return offset;
}

}  // namespace orveka::evidence
