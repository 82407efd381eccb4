// 0xD3 account answers (the cash IC card) as they come off the line: the parser must take or
// refuse any payload without reading past it; what it takes must come from the payload, cut to
// the account buffer, with a zero byte after it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cards/cash_ic_exchange.h"

using namespace orveka;

namespace {
constexpr std::uint8_t kAccountAnswerCode = 0xD3;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> payload(data, data + size);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && !payload.empty()) payload[0] = kAccountAnswerCode;
    const auto answer = parseAccountAnswer(payload);
    if (!answer.has_value()) continue;
    if (payload.empty() || payload[0] != kAccountAnswerCode) __builtin_trap();
    const std::size_t taken = std::min(payload.size() - 1, AccountAnswer::kMaxData);
    if (taken != 0 && std::memcmp(answer->buffer.data(), payload.data() + 1, taken) != 0) {
      __builtin_trap();
    }
    if (answer->buffer[taken] != 0) __builtin_trap();
  }
  return 0;
}
