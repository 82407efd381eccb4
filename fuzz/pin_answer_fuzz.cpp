// 0xB4 PIN answers as they come off the line: the parser must take or refuse any payload without
// reading past it; the PIN field it takes must be the payload's 16 bytes, terminated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/pad_codes.h"
#include "keypad/entry_answers.h"

using namespace orveka;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> payload(data, data + size);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && !payload.empty()) payload[0] = code::kPinAnswer;
    const auto answer = parsePinAnswer(payload);
    if (!answer.has_value()) continue;
    if (payload.size() < 5 + PinAnswer::kFieldSize || payload[0] != code::kPinAnswer) {
      __builtin_trap();
    }
    if (std::memcmp(answer->data.data(), payload.data() + 5, PinAnswer::kFieldSize) != 0) {
      __builtin_trap();
    }
    if (answer->data[PinAnswer::kFieldSize] != 0) __builtin_trap();
    if (answer->extra[0] != payload[3] || answer->extra[1] != payload[4]) __builtin_trap();
  }
  return 0;
}
