/*
 * Checks an amount and lays it out at fixed width, for display or as zero-padded digits. Each
 * function measures through boundedLength first, so null counts as empty and an overlong text is
 * not read to its end.
 */
#include "base/amount_text.h"

#include <cstring>

namespace orveka {
namespace {

// "금액" and "원" in code page 949: the amount line's first and last word.
constexpr char kAmountWord[] = "\xB1\xDD\xBE\xD7";
constexpr char kWonWord[] = "\xBF\xF8";

// Counts no further than one character past the longest amount.
std::size_t boundedLength(const char* amount) {
  if (amount == nullptr) return 0;
  std::size_t n = 0;
  while (n <= kMaxAmountLength && amount[n] != '\0') ++n;
  return n;
}

}  // namespace

bool amountFits(const char* amount) {
  return boundedLength(amount) <= kMaxAmountLength;
}

bool amountValid(const char* amount) {
  const std::size_t n = boundedLength(amount);
  if (n == 0 || n > kMaxAmountLength) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (amount[i] < '0' || amount[i] > '9') return false;
  }
  return true;
}

// For "15000": 4 bytes, 5 spaces, 5 digits and 2 bytes make 16, and the last zero terminates. An
// overlong amount gives an empty line.
std::array<char, 17> amountLine(const char* amount) {
  const std::size_t n = boundedLength(amount);
  std::array<char, 17> line{};
  if (n > kMaxAmountLength) return line;
  char* p = line.data();
  std::memcpy(p, kAmountWord, 4);
  p += 4;
  std::memset(p, ' ', kMaxAmountLength - n);
  p += kMaxAmountLength - n;
  // A null amount has n = 0 and must not reach memcpy.
  if (n != 0) std::memcpy(p, amount, n);
  p += n;
  std::memcpy(p, kWonWord, 2);
  return line;
}

std::array<char, 11> tenDigitAmount(const char* amount) {
  const std::size_t n = boundedLength(amount);
  std::array<char, 11> digits{};
  if (n > kMaxAmountLength) return digits;
  // "15000" becomes "0000015000"; an empty amount becomes ten zeros.
  std::memset(digits.data(), '0', kMaxAmountLength - n);
  if (n != 0) std::memcpy(digits.data() + kMaxAmountLength - n, amount, n);
  return digits;
}

}  // namespace orveka
