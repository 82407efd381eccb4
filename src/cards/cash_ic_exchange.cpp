#include "cards/cash_ic_exchange.h"

#include <algorithm>
#include <cstring>

#include "base/pad_codes.h"
#include "cards/emoney_exchange.h"
#include "link/answer_wait.h"

namespace orveka {
namespace {

constexpr std::uint32_t kAccountWaitMs = 100;

}  // namespace

LinkStatus sendAccountRequest(PadLink& link, std::span<const std::uint8_t> payload) {
  return link.sendObjectableRequest(payload);
}

std::optional<AccountAnswer> parseAccountAnswer(std::span<const std::uint8_t> payload) {
  if (payload.empty() || payload[0] != code::kAccountAnswer) return std::nullopt;
  AccountAnswer answer;
  // The frame's length field: the payload and its ETX.
  answer.length = static_cast<std::uint16_t>(payload.size() + 1);
  // Zeros after the data: bytes past this answer are never those of an earlier one.
  const std::size_t size = std::min(payload.size() - 1, AccountAnswer::kMaxData);
  std::copy_n(payload.begin() + 1, size, answer.buffer.begin());
  return answer;
}

LinkStatus readAccountReply(PadLink& link, AccountAnswer& answer) {
  return receiveParsedAnswer(link, kAccountWaitMs, parseAccountAnswer, answer);
}

}  // namespace orveka
