// E-money answers as they come off the line: judging one must take or refuse any payload without
// reading past it or writing past the answer area, copy exactly the bytes after the code and
// zero the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "cards/emoney_exchange.h"

namespace {

using namespace orveka;

struct Awaited {
  AnswerCodes codes;
  std::size_t bytes;
};

// The answers of the e-money requests and card dialogs, with the bytes each copies.
constexpr Awaited kAnswers[] = {
    {0xF1, 59},  {0xF2, 39},  {0xF3, 58}, {0xF4, 68},          {0x7E, 400},
    {0xF5, 345}, {0xF6, 221}, {0xF8, 74}, {{0xF0, 0xF7}, 227},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Awaited& awaited = kAnswers[data[0] % std::size(kAnswers)];
  const std::vector<std::uint8_t> payload(data + 1, data + size);
  // Exactly the answer's size, so that the sanitizer sees a write past it.
  std::vector<std::uint8_t> answer(awaited.bytes, 0xEE);
  const LinkStatus status = takeAnswer(payload, awaited.codes, answer);
  const bool accepted = !payload.empty() && awaited.codes.accepts(payload[0]);
  if ((status == LinkStatus::Ok) != accepted) __builtin_trap();
  if (status != LinkStatus::Ok) {
    const bool ended = !payload.empty() && payload[0] == 0x04;
    if (status != (ended ? LinkStatus::PadEnded : LinkStatus::BadFrame)) __builtin_trap();
    return 0;
  }
  const std::size_t carried = std::min(payload.size() - 1, answer.size());
  if (carried != 0 && std::memcmp(answer.data(), payload.data() + 1, carried) != 0) {
    __builtin_trap();
  }
  for (std::size_t i = carried; i < answer.size(); ++i) {
    if (answer[i] != 0) __builtin_trap();
  }
  return 0;
}
