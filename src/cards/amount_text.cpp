/*
 * Checks an amount text and lays it out for the pad. The length count stops at 11, so a text that
 * is too long is recognised without being read further, and the layout functions then return all
 * zeros.
 */
#include "cards/amount_text.h"

#include <cstring>

#include "cards/card_texts.h"

namespace orveka {
namespace {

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

std::array<char, 17> amountLine(const char* amount) {
  const std::size_t n = boundedLength(amount);
  std::array<char, 17> line{};
  if (n > kMaxAmountLength) return line;
  char* p = line.data();
  // For "1500": 4 bytes of label, 6 spaces, 4 digits and 2 bytes of unit make 16, and the zero
  // initialiser supplies the terminator.
  std::memcpy(p, cardText::kAmount, 4);
  p += 4;
  std::memset(p, ' ', kMaxAmountLength - n);
  p += kMaxAmountLength - n;
  if (n != 0) std::memcpy(p, amount, n);
  p += n;
  std::memcpy(p, cardText::kWon, 2);
  return line;
}

std::array<char, 11> tenDigitAmount(const char* amount) {
  const std::size_t n = boundedLength(amount);
  std::array<char, 11> digits{};
  if (n > kMaxAmountLength) return digits;
  // "1500" becomes "0000001500"; an empty or null amount becomes ten zeros.
  std::memset(digits.data(), '0', kMaxAmountLength - n);
  if (n != 0) std::memcpy(digits.data() + kMaxAmountLength - n, amount, n);
  return digits;
}

}  // namespace orveka
