#include "cards/card_read_exchange.h"

#include <algorithm>
#include <cstring>

#include "base/amount_text.h"
#include "base/pad_codes.h"
#include "cards/emoney_exchange.h"
#include "cards/payload_builder.h"
#include "link/answer_wait.h"

namespace orveka {
namespace {

constexpr std::uint32_t kCardWaitMs = 300;
constexpr std::size_t kAmountFieldSize = 12;

}  // namespace

LinkStatus requestCardRead(PadLink& link, const char* amount, const char* amountLine,
                           const char* line2, const char* line3, const char* line4) {
  std::array<char, kAmountFieldSize> amountField{};
  amountField.fill(' ');
  // The copy stops at 10 characters, so the 12-byte field keeps at least two trailing spaces; a
  // null amount leaves it blank.
  const std::size_t n = amount == nullptr ? 0 : strnlen(amount, kMaxAmountLength);
  if (n != 0) std::memcpy(amountField.data(), amount, n);

  PayloadBuilder payload;
  payload.put(code::kCardRead);
  payload.put("YYMMDDHHMMSS", 12);
  payload.put(amountField.data(), amountField.size());
  for (const char* line : {amountLine, line2, line3, line4}) payload.putLine(line);
  payload.put("03", 2);
  return link.sendObjectableRequest(payload.bytes());
}

std::optional<CardAnswer> parseCardAnswer(std::span<const std::uint8_t> payload) {
  if (payload.size() < 3 || payload[0] != code::kCardAnswer) return std::nullopt;
  CardAnswer answer;
  const std::uint8_t* digits = payload.data() + 1;
  // The size check above guarantees both digits are present: '1' and '6' give 1 * 10 + 6 = 16.
  const auto stated = static_cast<std::uint8_t>((digits[0] - '0') * 10 + (digits[1] - '0'));
  // The data runs to the frame's end marker (the first ETX), within the frame, at most 40.
  const std::span<const std::uint8_t> carried =
      payload.size() > 4 ? payload.subspan(4) : std::span<const std::uint8_t>{};
  std::size_t size = 0;
  while (size < CardAnswer::kMaxData && size < carried.size() && carried[size] != code::kEtx) {
    ++size;
  }
  std::copy_n(carried.begin(), size, answer.data.begin());
  // The stated length, not the number of bytes carried, decides where the text ends: 16 stated
  // with 20 carried puts the NUL at index 16. A stated 60 puts it at index 40, the last byte,
  // while length still says 60, so a copy out of data needs its own bound.
  answer.data[std::min<std::size_t>(stated, CardAnswer::kMaxData)] = 0;
  answer.length = stated;
  answer.secondLength = stated;
  answer.extra = digits[0];
  return answer;
}

LinkStatus readCardReply(PadLink& link, CardAnswer& answer) {
  answer.data.fill(0);
  return receiveParsedAnswer(link, kCardWaitMs, parseCardAnswer, answer);
}

}  // namespace orveka
