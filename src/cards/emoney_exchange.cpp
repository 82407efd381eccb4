#include "cards/emoney_exchange.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/pad_codes.h"
#include "reader/call_result.h"
#include "report/call_events.h"
#include "report/failure_note.h"
#include "report/trace.h"

#include "base/secure_wipe.h"

namespace orveka {
namespace {

// The failure text in sendText says "3 s" in words, so the two have to change together.
constexpr std::uint32_t kTextAckWaitMs = 3000;
constexpr int kReceivesPerAnswer = 3;

}  // namespace

ReceivedFrame receiveAnswerFrame(PadLink& link, std::uint32_t timeoutMs) {
  if (!link.isOpen()) return {LinkStatus::NotOpen, {}};
  return link.receiveWithNak(timeoutMs);
}

LinkStatus takeAnswer(std::span<const std::uint8_t> payload, AnswerCodes codes,
                      std::span<std::uint8_t> answer) {
  // The expected code is tested before EOT, so a wait that names EOT as its code would accept it.
  const std::uint8_t reply = payload.empty() ? 0 : payload[0];
  if (payload.empty() || !codes.accepts(reply)) {
    return reply == code::kEot ? LinkStatus::PadEnded : LinkStatus::BadFrame;
  }
  // Only the bytes this frame carries: the rest of the buffer belongs to earlier frames.
  const std::size_t copied = std::min(payload.size() - 1, answer.size());
  // The guard keeps memcpy away from the null pointer of an empty area, which beforeTransApp
  // passes.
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
  if (const LinkStatus sent = link_.sendFrame(payload); sent != LinkStatus::Ok) return sent;
  const ReceivedFrame reply = link_.receiveReply(quickTimeoutMs);
  // A failed port or a cancel on the PC is no silence: the pad did not take anything.
  if (endsTheCall(reply.status)) return reply.status;
  keepIfIntact(reply);
  const bool taken = stray == StrayReply::NotJudged || reply.status == LinkStatus::Timeout ||
                     (stray == StrayReply::Accepted && !reply.is(code::kEsc));
  if (taken) {
    report::traceEvent(report::kRequestTakenEvent);
    report::requestTaken();
    return LinkStatus::Ok;
  }
  if (reply.is(code::kEsc)) {
    PadLink::noteRequestFailure(payload[0], "cancelled on the pad (ESC)",
                                report::Reason::CancelledOnPad);
    return LinkStatus::CancelledOnPad;
  }
  PadLink::noteRequestFailure(payload[0], "answered at once (" + PadLink::replyText(reply) +
                                              "), before the pad could have taken it");
  return LinkStatus::BadFrame;
}

LinkStatus EmoneyExchange::receiveAnswer(AnswerForm form, AnswerCodes codes,
                                         std::uint32_t timeoutMs, std::span<std::uint8_t> answer) {
  if (!link_.isOpen()) return LinkStatus::NotOpen;
  switch (form) {
    case AnswerForm::Standard: {
      // This form judges the frame received here and ignores one kept from the quick check.
      const ReceivedFrame frame = link_.receiveWithNak(timeoutMs);
      if (!frame.ok()) return noteAnswerFailure(codes, frame.status, timeoutMs);
      keepIfIntact(frame);
      return noteAnswerFailure(codes, takeAnswer(frame.payload, codes, answer), timeoutMs);
    }
    case AnswerForm::Patient:
      // Silence and a damaged frame each use up one turn, so with 300 ms the wait lasts about 900
      // ms at most. A frame kept earlier does not shorten it, but a new intact one replaces it.
      for (int receives = 0; receives < kReceivesPerAnswer; ++receives) {
        const ReceivedFrame frame = link_.receiveReply(timeoutMs);
        if (endsTheCall(frame.status)) return frame.status;
        keepIfIntact(frame);
        if (frame.ok()) break;
      }
      return noteAnswerFailure(codes, judgeKept(codes, answer), timeoutMs * kReceivesPerAnswer);
    case AnswerForm::SingleLook: {
      // A time-out here is no failure by itself: if the answer came during the quick check, this
      // look finds nothing and the kept frame is judged.
      const ReceivedFrame frame = link_.receiveReply(timeoutMs);
      if (endsTheCall(frame.status)) return frame.status;
      keepIfIntact(frame);
      return noteAnswerFailure(codes, judgeKept(codes, answer), timeoutMs);
    }
  }
  // Reached only with a value outside AnswerForm, as all three cases return.
  return LinkStatus::BadFrame;
}

LinkStatus EmoneyExchange::sendText(std::span<const std::uint8_t> payload) {
  link_.drainInput();
  if (const LinkStatus sent = link_.sendFrame(payload); sent != LinkStatus::Ok) return sent;
  const ReceivedFrame reply = link_.receiveReply(kTextAckWaitMs);
  if (endsTheCall(reply.status)) return reply.status;
  if (reply.is(code::kAck)) return LinkStatus::Ok;
  const std::string what =
      reply.status == LinkStatus::Timeout ? "no answer within 3 s" : PadLink::replyText(reply);
  PadLink::noteRequestFailure(payload.empty() ? 0 : payload[0], "not acknowledged (" + what + ")",
                              reply.status == LinkStatus::Timeout ? report::Reason::NoAnswer
                              : reply.is(code::kEsc)              ? report::Reason::CancelledOnPad
                                                                  : report::Reason::PadRefused);
  if (!reply.ok()) return reply.status;
  return reply.code() == code::kEsc ? LinkStatus::CancelledOnPad : LinkStatus::BadFrame;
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
  const report::Reason reason = status == LinkStatus::Timeout    ? report::Reason::NoAnswer
                                : status == LinkStatus::PadEnded ? report::Reason::PadRefused
                                                                 : report::Reason::BadAnswer;
  report::noteFailure(reason, std::string("the pad's answer (") + expected + ") " + how);
  return status;
}

// The view points into kept_: it ends with the exchange, and the next intact frame changes what it
// shows.
std::span<const std::uint8_t> EmoneyExchange::answerPayload() const {
  return {kept_.data(), keptSize_};
}

// A damaged frame leaves the earlier one in place. The copy has no bound of its own; it relies on
// kept_ being as large as the link's frame buffer.
void EmoneyExchange::keepIfIntact(const ReceivedFrame& frame) {
  if (!frame.ok()) return;
  std::copy(frame.payload.begin(), frame.payload.end(), kept_.begin());
  keptSize_ = frame.payload.size();
}

LinkStatus EmoneyExchange::judgeKept(AnswerCodes codes, std::span<std::uint8_t> answer) const {
  // With no intact frame in the whole call the result is BadFrame, even if the pad was silent.
  if (keptSize_ == 0) return LinkStatus::BadFrame;
  return takeAnswer(answerPayload(), codes, answer);
}

}  // namespace orveka
