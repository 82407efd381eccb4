// 0xB2 answers as they come off the line: the parser must take or refuse any payload without
// reading past it, and what it takes must lie inside it, fit the sign data area and be whole
// 8-byte cipher blocks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/pad_codes.h"
#include "sign/sign_data_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the payload's size, so that the sanitizer sees a read past it.
  const std::vector<std::uint8_t> payload(data, data + size);
  const auto answer = orveka::parseSignDataAnswer(payload);
  if (!answer.has_value()) return 0;
  const std::uint8_t* begin = payload.data();
  const std::uint8_t* end = begin + payload.size();
  if (answer->signData.size() > orveka::kSignDataSize) __builtin_trap();
  // Only whole cipher blocks can be the pad's sign data.
  if (answer->signData.size() % 8 != 0) __builtin_trap();
  if (!answer->signData.empty() && (answer->signData.data() < begin ||
                                    answer->signData.data() + answer->signData.size() > end)) {
    __builtin_trap();
  }
  if (payload[0] != orveka::code::kSignData) __builtin_trap();
  return 0;
}
