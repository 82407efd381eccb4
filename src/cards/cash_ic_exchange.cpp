#include "cards/cash_ic_exchange.h"

#include <algorithm>
#include <cstring>

#include "cards/emoney_exchange.h"
#include "keypad/entry_requests.h"

namespace orveka {
namespace {

constexpr std::uint8_t kAccountAnswer = 0xD3;
constexpr std::uint32_t kAccountWaitMs = 100;

}  // namespace

LinkStatus sendAccountRequest(PadLink& link, std::span<const std::uint8_t> payload) {
  return sendObjectableRequest(link, payload);
}

LinkStatus readAccountReply(PadLink& link, AccountAnswer& answer) {
  const LinkStatus status = receiveAnswerFrame(link, kAccountWaitMs);
  if (status != LinkStatus::Ok) return status;
  const std::uint8_t* frame = link.frameBuffer();
  const std::uint8_t reply = PadLink::replyCode(frame);
  if (reply == code::kEot) return LinkStatus::PadEnded;
  if (reply != kAccountAnswer) return LinkStatus::BadFrame;
  answer.length = static_cast<std::uint16_t>((frame[1] << 8) | frame[2]);
  const std::size_t size = std::min(framePayloadSize(frame) - 1, AccountAnswer::kMaxData);
  // Zero first: bytes past this answer are never those of an earlier one.
  answer.buffer.fill(0);
  std::memcpy(answer.buffer.data(), frame + 4, size);
  return LinkStatus::Ok;
}

}  // namespace orveka
