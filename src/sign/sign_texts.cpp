/*
 * Builds a fixed-width amount line: label, right-aligned amount, currency, terminating NUL.
 */
#include "sign/sign_texts.h"

#include <cstring>

namespace orveka {
namespace {

// "금액" and "원" in code page 949.
constexpr char kAmountLabel[] = "\xB1\xDD\xBE\xD7";
constexpr char kCurrency[] = "\xBF\xF8";

}  // namespace

bool buildAmountLine(const char* amountText, std::array<char, 17>& line) {
  std::size_t length = 0;
  while (length <= kMaxAmountLength && amountText[length] != '\0') ++length;
  // The count stops one past the limit, so longer text is refused with `line` untouched.
  if (length > kMaxAmountLength) return false;
  char* out = line.data();
  std::memcpy(out, kAmountLabel, 4);
  out += 4;
  // With a limit of 10, "1000" gets six spaces.
  std::memset(out, ' ', kMaxAmountLength - length);
  out += kMaxAmountLength - length;
  std::memcpy(out, amountText, length);
  out += length;
  std::memcpy(out, kCurrency, 2);
  out[2] = '\0';
  return true;
}

}  // namespace orveka
