#include "cards/emoney_exchange.h"

#include <algorithm>
#include <cstring>

#include "settings/secure_wipe.h"

namespace orveka {
namespace {

constexpr std::uint32_t kTextAckWaitMs = 3000;
constexpr int kReceivesPerAnswer = 3;

}  // namespace

ReceivedFrame receiveAnswerFrame(PadLink& link, std::uint32_t timeoutMs) {
  if (!link.isOpen()) return {LinkStatus::NotOpen, {}};
  return link.receiveWithNak(timeoutMs);
}

LinkStatus takeAnswer(std::span<const std::uint8_t> payload, AnswerCodes codes,
                      std::span<std::uint8_t> answer) {
  const std::uint8_t reply = payload.empty() ? 0 : payload[0];
  if (payload.empty() || !codes.accepts(reply)) {
    return reply == code::kEot ? LinkStatus::PadEnded : LinkStatus::BadFrame;
  }
  // Only the bytes this frame carries: the rest of the buffer belongs to earlier frames.
  const std::size_t copied = std::min(payload.size() - 1, answer.size());
  if (copied != 0) std::memcpy(answer.data(), payload.data() + 1, copied);
  std::fill(answer.begin() + static_cast<std::ptrdiff_t>(copied), answer.end(), std::uint8_t{0});
  return LinkStatus::Ok;
}

LinkStatus receiveStandardAnswer(PadLink& link, AnswerCodes codes, std::uint32_t timeoutMs,
                                 std::span<std::uint8_t> answer) {
  const ReceivedFrame frame = receiveAnswerFrame(link, timeoutMs);
  if (!frame.ok()) return frame.status;
  return takeAnswer(frame.payload, codes, answer);
}

EmoneyExchange::~EmoneyExchange() {
  secureWipe(kept_.data(), kept_.size());
}

LinkStatus EmoneyExchange::sendRequest(std::span<const std::uint8_t> payload,
                                       std::uint32_t quickTimeoutMs, StrayReply stray) {
  link_.drainInput();
  link_.sendFrame(payload);
  const ReceivedFrame reply = link_.receiveReply(quickTimeoutMs);
  keepIfIntact(reply);
  if (stray == StrayReply::NotJudged || reply.status == LinkStatus::Timeout) return LinkStatus::Ok;
  if (reply.is(code::kEsc)) return LinkStatus::CancelledOnPad;
  return stray == StrayReply::Accepted ? LinkStatus::Ok : LinkStatus::BadFrame;
}

LinkStatus EmoneyExchange::receiveAnswer(AnswerForm form, AnswerCodes codes,
                                         std::uint32_t timeoutMs, std::span<std::uint8_t> answer) {
  if (!link_.isOpen()) return LinkStatus::NotOpen;
  switch (form) {
    case AnswerForm::Standard: {
      const ReceivedFrame frame = link_.receiveWithNak(timeoutMs);
      if (!frame.ok()) return frame.status;
      keepIfIntact(frame);
      return takeAnswer(frame.payload, codes, answer);
    }
    case AnswerForm::Patient:
      for (int receives = 0; receives < kReceivesPerAnswer; ++receives) {
        const ReceivedFrame frame = link_.receiveReply(timeoutMs);
        keepIfIntact(frame);
        if (frame.ok()) break;
      }
      return judgeKept(codes, answer);
    case AnswerForm::SingleLook:
      keepIfIntact(link_.receiveReply(timeoutMs));
      return judgeKept(codes, answer);
  }
  return LinkStatus::BadFrame;
}

LinkStatus EmoneyExchange::sendText(std::span<const std::uint8_t> payload) {
  link_.drainInput();
  link_.sendFrame(payload);
  const ReceivedFrame reply = link_.receiveReply(kTextAckWaitMs);
  if (!reply.ok()) return reply.status;
  switch (reply.code()) {
    case code::kAck:
      return LinkStatus::Ok;
    case code::kEsc:
      return LinkStatus::CancelledOnPad;
    default:
      return LinkStatus::BadFrame;
  }
}

std::span<const std::uint8_t> EmoneyExchange::answerPayload() const {
  return {kept_.data(), keptSize_};
}

void EmoneyExchange::keepIfIntact(const ReceivedFrame& frame) {
  if (!frame.ok()) return;
  std::copy(frame.payload.begin(), frame.payload.end(), kept_.begin());
  keptSize_ = frame.payload.size();
}

LinkStatus EmoneyExchange::judgeKept(AnswerCodes codes, std::span<std::uint8_t> answer) const {
  if (keptSize_ == 0) return LinkStatus::BadFrame;
  return takeAnswer(answerPayload(), codes, answer);
}

}  // namespace orveka
