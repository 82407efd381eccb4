// 0xD1 card answers as they come off the line: the parser must take or refuse any payload without
// reading past it; the card data it takes must come from the payload, stop at the frame's end
// marker and at 40 bytes, and be terminated within the area.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cards/card_read_exchange.h"

using namespace orveka;

namespace {
constexpr std::uint8_t kCardAnswerCode = 0xD1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> payload(data, data + size);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && !payload.empty()) payload[0] = kCardAnswerCode;
    const auto answer = parseCardAnswer(payload);
    if (!answer.has_value()) continue;
    if (payload.size() < 3 || payload[0] != kCardAnswerCode) __builtin_trap();
    // The data: from offset 4 up to the first ETX, at most 40 bytes, cut where the stated length
    // puts the terminator.
    std::size_t carried = 0;
    while (4 + carried < payload.size() && carried < CardAnswer::kMaxData &&
           payload[4 + carried] != 0x03) {
      ++carried;
    }
    const std::size_t end = std::min<std::size_t>(answer->length, CardAnswer::kMaxData);
    for (std::size_t i = 0; i < end; ++i) {
      if (answer->data[i] != (i < carried ? payload[4 + i] : 0)) __builtin_trap();
    }
    if (answer->data[end] != 0) __builtin_trap();
    if (answer->extra != payload[1]) __builtin_trap();
  }
  return 0;
}
