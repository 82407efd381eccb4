#pragma once

#include <array>
#include <cstddef>

namespace orveka {

// The pad's display lines for a signature, in code page 949.
namespace signText {

// "  서명해주세요  "
inline constexpr char kPleaseSign[] =
    "\x20\x20\xBC\xAD\xB8\xED\xC7\xD8\xC1\xD6\xBC\xBC\xBF\xE4\x20\x20";
inline constexpr char kBlankLine[] = "                ";

}  // namespace signText

// The amount line holds at most this many characters of amount text.
inline constexpr std::size_t kMaxAmountLength = 10;

// "금액", (10 - n) spaces, the n characters of `amountText`, "원": 16 bytes and a NUL, the amount
// right-aligned before the currency. False (and `line` untouched) for a text longer than 10.
bool buildAmountLine(const char* amountText, std::array<char, 17>& line);

}  // namespace orveka
