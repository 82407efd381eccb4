// 0xB3 entry answers as they come off the line: the parser must take or refuse any payload
// without reading past it; what it takes must come from the payload, within the answer area, and
// be terminated.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/pad_codes.h"
#include "keypad/entry_answers.h"

using namespace orveka;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly the payload's size, so that the sanitizer sees a read past it; the first
  // byte is tried as sent and as the entry answer's code.
  std::vector<std::uint8_t> payload(data, data + size);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && !payload.empty()) payload[0] = code::kEntryAnswer;
    const auto answer = parseEntryAnswer(payload);
    if (!answer.has_value()) continue;
    if (payload.size() < 3 || payload[0] != code::kEntryAnswer) __builtin_trap();
    const std::size_t taken =
        std::min({std::size_t{answer->length}, payload.size() - 3, EntryAnswer::kMaxData});
    if (taken != 0 && std::memcmp(answer->data.data(), payload.data() + 3, taken) != 0) {
      __builtin_trap();
    }
    if (answer->data[taken] != 0) __builtin_trap();
  }
  return 0;
}
