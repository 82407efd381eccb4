#include "cards/emoney_exchange.h"

#include <algorithm>
#include <cstring>

namespace orveka {
namespace {

constexpr std::uint32_t kTextAckWaitMs = 3000;
constexpr int kReceivesPerAnswer = 3;

std::size_t frameSize(const std::uint8_t* frame) {
  return framePayloadSize(frame) + 5;
}

}  // namespace

std::size_t framePayloadSize(const std::uint8_t* frame) {
  const std::size_t counted = (std::size_t{frame[1]} << 8) | frame[2];
  return counted == 0 ? 0 : counted - 1;
}

LinkStatus receiveAnswerFrame(PadLink& link, std::uint32_t timeoutMs) {
  if (!link.isOpen()) return LinkStatus::NotOpen;
  for (int receives = 1;; ++receives) {
    const LinkStatus status =
        link.receiveReply(link.frameBuffer(), PadLink::kFrameBufferSize, timeoutMs);
    if (status != LinkStatus::BadFrame) return status;
    link.sendCode(code::kNak);
    if (receives == kReceivesPerAnswer) return LinkStatus::BadFrame;
  }
}

LinkStatus takeAnswer(const std::uint8_t* frame, AnswerCodes codes,
                      std::span<std::uint8_t> answer) {
  const std::uint8_t reply = PadLink::replyCode(frame);
  if (!codes.accepts(reply))
    return reply == code::kEot ? LinkStatus::PadEnded : LinkStatus::BadFrame;
  // Only the bytes this frame carries: the rest of the buffer belongs to earlier frames.
  const std::size_t carried = framePayloadSize(frame) - 1;
  const std::size_t copied = std::min(carried, answer.size());
  if (copied != 0) std::memcpy(answer.data(), frame + 4, copied);
  std::fill(answer.begin() + static_cast<std::ptrdiff_t>(copied), answer.end(), std::uint8_t{0});
  return LinkStatus::Ok;
}

LinkStatus receiveStandardAnswer(PadLink& link, AnswerCodes codes, std::uint32_t timeoutMs,
                                 std::span<std::uint8_t> answer) {
  const LinkStatus status = receiveAnswerFrame(link, timeoutMs);
  if (status != LinkStatus::Ok) return status;
  return takeAnswer(link.frameBuffer(), codes, answer);
}

LinkStatus EmoneyExchange::sendRequest(std::span<const std::uint8_t> payload,
                                       std::uint32_t quickTimeoutMs, StrayReply stray) {
  link_.drainInput();
  link_.sendFrame(payload.data(), static_cast<std::uint16_t>(payload.size()));
  const LinkStatus status =
      link_.receiveReply(link_.frameBuffer(), PadLink::kFrameBufferSize, quickTimeoutMs);
  keepIfIntact(status);
  if (stray == StrayReply::NotJudged || status == LinkStatus::Timeout) return LinkStatus::Ok;
  if (status == LinkStatus::Ok && PadLink::replyCode(link_.frameBuffer()) == code::kEsc) {
    return LinkStatus::CancelledOnPad;
  }
  return stray == StrayReply::Accepted ? LinkStatus::Ok : LinkStatus::BadFrame;
}

LinkStatus EmoneyExchange::receiveAnswer(AnswerForm form, AnswerCodes codes,
                                         std::uint32_t timeoutMs, std::span<std::uint8_t> answer) {
  if (!link_.isOpen()) return LinkStatus::NotOpen;
  switch (form) {
    case AnswerForm::Standard: {
      const LinkStatus status = receiveAnswerFrame(link_, timeoutMs);
      if (status != LinkStatus::Ok) return status;
      keepIfIntact(status);
      return takeAnswer(link_.frameBuffer(), codes, answer);
    }
    case AnswerForm::Patient:
      for (int receives = 0; receives < kReceivesPerAnswer; ++receives) {
        const LinkStatus status =
            link_.receiveReply(link_.frameBuffer(), PadLink::kFrameBufferSize, timeoutMs);
        keepIfIntact(status);
        if (status == LinkStatus::Ok) break;
      }
      return judgeKept(codes, answer);
    case AnswerForm::SingleLook:
      keepIfIntact(link_.receiveReply(link_.frameBuffer(), PadLink::kFrameBufferSize, timeoutMs));
      return judgeKept(codes, answer);
  }
  return LinkStatus::BadFrame;
}

LinkStatus EmoneyExchange::sendText(std::span<const std::uint8_t> payload) {
  link_.drainInput();
  link_.sendFrame(payload.data(), static_cast<std::uint16_t>(payload.size()));
  const LinkStatus status =
      link_.receiveReply(link_.frameBuffer(), PadLink::kFrameBufferSize, kTextAckWaitMs);
  if (status != LinkStatus::Ok) return status;
  switch (PadLink::replyCode(link_.frameBuffer())) {
    case code::kAck:
      return LinkStatus::Ok;
    case code::kEsc:
      return LinkStatus::CancelledOnPad;
    default:
      return LinkStatus::BadFrame;
  }
}

std::span<const std::uint8_t> EmoneyExchange::answerPayload() const {
  if (!haveKept_) return {};
  return {kept_.data() + 3, framePayloadSize(kept_.data())};
}

void EmoneyExchange::keepIfIntact(LinkStatus status) {
  if (status != LinkStatus::Ok) return;
  const std::uint8_t* frame = link_.frameBuffer();
  std::memcpy(kept_.data(), frame, frameSize(frame));
  haveKept_ = true;
}

LinkStatus EmoneyExchange::judgeKept(AnswerCodes codes, std::span<std::uint8_t> answer) const {
  if (!haveKept_) return LinkStatus::BadFrame;
  return takeAnswer(kept_.data(), codes, answer);
}

}  // namespace orveka
