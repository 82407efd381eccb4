#include "cards/emoney_exchange.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "link/link_outcome.h"
#include "report/failure_note.h"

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
  if (const LinkStatus sent =
          link_.sendFrame(payload.data(), static_cast<std::uint16_t>(payload.size()));
      sent != LinkStatus::Ok) {
    return sent;
  }
  const LinkStatus status =
      link_.receiveReply(link_.frameBuffer(), PadLink::kFrameBufferSize, quickTimeoutMs);
  // A failed port or a cancel on the PC is no silence: the pad did not take anything.
  if (endsTheCall(status)) return status;
  keepIfIntact(status);
  if (stray == StrayReply::NotJudged || status == LinkStatus::Timeout) return LinkStatus::Ok;
  if (status == LinkStatus::Ok && PadLink::replyCode(link_.frameBuffer()) == code::kEsc) {
    PadLink::noteRequestFailure(payload[0], "cancelled on the pad (ESC)");
    return LinkStatus::CancelledOnPad;
  }
  if (stray == StrayReply::Accepted) return LinkStatus::Ok;
  PadLink::noteRequestFailure(payload[0], "answered at once (" +
                                              PadLink::replyText(status, link_.frameBuffer()) +
                                              "), before the pad could have taken it");
  return LinkStatus::BadFrame;
}

LinkStatus EmoneyExchange::receiveAnswer(AnswerForm form, AnswerCodes codes,
                                         std::uint32_t timeoutMs, std::span<std::uint8_t> answer) {
  if (!link_.isOpen()) return LinkStatus::NotOpen;
  switch (form) {
    case AnswerForm::Standard: {
      const LinkStatus status = receiveAnswerFrame(link_, timeoutMs);
      if (status != LinkStatus::Ok) return noteAnswerFailure(codes, status, timeoutMs);
      keepIfIntact(status);
      return noteAnswerFailure(codes, takeAnswer(link_.frameBuffer(), codes, answer), timeoutMs);
    }
    case AnswerForm::Patient:
      for (int receives = 0; receives < kReceivesPerAnswer; ++receives) {
        const LinkStatus status =
            link_.receiveReply(link_.frameBuffer(), PadLink::kFrameBufferSize, timeoutMs);
        if (endsTheCall(status)) return status;
        keepIfIntact(status);
        if (status == LinkStatus::Ok) break;
      }
      return noteAnswerFailure(codes, judgeKept(codes, answer), timeoutMs * kReceivesPerAnswer);
    case AnswerForm::SingleLook: {
      const LinkStatus status =
          link_.receiveReply(link_.frameBuffer(), PadLink::kFrameBufferSize, timeoutMs);
      if (endsTheCall(status)) return status;
      keepIfIntact(status);
      return noteAnswerFailure(codes, judgeKept(codes, answer), timeoutMs);
    }
  }
  return LinkStatus::BadFrame;
}

LinkStatus EmoneyExchange::sendText(std::span<const std::uint8_t> payload) {
  link_.drainInput();
  if (const LinkStatus sent =
          link_.sendFrame(payload.data(), static_cast<std::uint16_t>(payload.size()));
      sent != LinkStatus::Ok) {
    return sent;
  }
  const LinkStatus status =
      link_.receiveReply(link_.frameBuffer(), PadLink::kFrameBufferSize, kTextAckWaitMs);
  if (endsTheCall(status)) return status;
  const bool acked =
      status == LinkStatus::Ok && PadLink::replyCode(link_.frameBuffer()) == code::kAck;
  if (acked) return LinkStatus::Ok;
  const std::string reply = status == LinkStatus::Timeout
                                ? "no answer within 3 s"
                                : PadLink::replyText(status, link_.frameBuffer());
  PadLink::noteRequestFailure(payload.empty() ? 0 : payload[0], "not acknowledged (" + reply + ")");
  if (status != LinkStatus::Ok) return status;
  return PadLink::replyCode(link_.frameBuffer()) == code::kEsc ? LinkStatus::CancelledOnPad
                                                               : LinkStatus::BadFrame;
}

LinkStatus EmoneyExchange::noteAnswerFailure(AnswerCodes codes, LinkStatus status,
                                             std::uint32_t waitedMs) const {
  if (status == LinkStatus::Ok || endsTheCall(status)) return status;
  char expected[8];
  std::snprintf(expected, sizeof expected, "0x%02X", codes.code);
  const std::string how = status == LinkStatus::Timeout
                              ? "did not come within " + std::to_string(waitedMs) + " ms"
                          : status == LinkStatus::PadEnded ? "was refused by the pad (EOT)"
                                                           : "was bad or another answer came";
  report::noteFailure(std::string("the pad's answer (") + expected + ") " + how);
  return status;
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
