#pragma once

#include <array>
#include <cstddef>

namespace orveka {

// The amount a card request shows: at most 10 characters (null counts as empty).
inline constexpr std::size_t kMaxAmountLength = 10;
bool amountFits(const char* amount);

// The amount a card or e-money export accepts from its caller: 1 to 10 decimal digits and
// nothing else ("0" included). A sign, a letter, an empty text or a null is refused before the
// pad is asked, so the customer never sees an amount the POS program did not mean.
bool amountValid(const char* amount);

// "금액", 10 - n spaces, the n characters of the amount, "원": the amount right-aligned in one
// 16-byte display line (and a terminator). The amount must fit.
std::array<char, 17> amountLine(const char* amount);
// The amount right-aligned in 10 characters, '0' on the left (and a terminator).
std::array<char, 11> tenDigitAmount(const char* amount);

}  // namespace orveka
