// Amount texts from the caller: an amount the exports accept always fills the display line and the
// 10-digit field exactly, right-aligned; anything else is refused.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/amount_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string amount(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
  const char* text = amount.c_str();
  const std::size_t n = std::strlen(text);
  const bool valid = orveka::amountValid(text);
  bool digits = n >= 1 && n <= 10;
  for (std::size_t i = 0; i < n && digits; ++i) digits = text[i] >= '0' && text[i] <= '9';
  if (valid != digits) __builtin_trap();
  if (!valid) return 0;
  const auto line = orveka::amountLine(text);
  const auto ten = orveka::tenDigitAmount(text);
  if (line[16] != '\0' || ten[10] != '\0') __builtin_trap();
  if (std::memcmp(line.data() + 14 - n, text, n) != 0) __builtin_trap();
  if (std::memcmp(ten.data() + 10 - n, text, n) != 0) __builtin_trap();
  for (std::size_t i = 0; i < 10 - n; ++i) {
    if (line[4 + i] != ' ' || ten[i] != '0') __builtin_trap();
  }
  return 0;
}
