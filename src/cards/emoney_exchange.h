#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/link_status.h"
#include "link/pad_link.h"

namespace orveka {

// What a reply within a request's quick check means, other than silence (accepted) and ESC
// (cancelled on the pad).
enum class StrayReply {
  Refused,    // BadFrame
  Accepted,   // Ok
  NotJudged,  // Ok, even for ESC
};

// The answer codes a wait accepts; most waits take one code, the cancellation's takes two.
struct AnswerCodes {
  std::uint8_t code;
  std::uint8_t alternative;
  constexpr AnswerCodes(std::uint8_t only) : code(only), alternative(only) {}  // NOLINT
  constexpr AnswerCodes(std::uint8_t first, std::uint8_t second)
      : code(first), alternative(second) {}
  bool accepts(std::uint8_t reply) const { return reply == code || reply == alternative; }
};

// How an answer is awaited.
enum class AnswerForm {
  // One receive; a bad frame is answered with NAK and received again, three receives in all;
  // a time-out ends the wait at once.
  Standard,
  // Up to three receives of the time-out each, stopping at the first intact frame; no NAK.
  // The newest intact frame of the call (these receives or the quick check's) is judged.
  Patient,
  // One receive whose own outcome is not judged; then the newest intact frame of the call.
  SingleLook,
};

// The standard wait on its own, for the readers of the card dialogs (PadLink::receiveWithNak):
// Ok with the frame, NotOpen, Timeout or BadFrame (three bad frames, each answered by NAK).
ReceivedFrame receiveAnswerFrame(PadLink& link, std::uint32_t timeoutMs);
// Judges an answer's payload (code first): an accepted code copies the bytes after it into
// `answer`, as many as the payload carries and zero bytes for the rest, and gives Ok; EOT
// gives PadEnded; any other code, or an empty payload, BadFrame. No I/O.
LinkStatus takeAnswer(std::span<const std::uint8_t> payload, AnswerCodes codes,
                      std::span<std::uint8_t> answer);
// receiveAnswerFrame and takeAnswer.
LinkStatus receiveStandardAnswer(PadLink& link, AnswerCodes codes, std::uint32_t timeoutMs,
                                 std::span<std::uint8_t> answer);

// The e-money exchanges of one call on a link: a request with its quick check, the answer in
// one of its forms, and a text delivery. It remembers the newest intact frame of the call,
// apart from the link's buffer (which the next receive or drain overwrites).
class EmoneyExchange {
 public:
  explicit EmoneyExchange(PadLink& link) : link_(link) {}
  // The kept frame may carry card data: it is cleared when the exchange ends.
  ~EmoneyExchange();
  EmoneyExchange(const EmoneyExchange&) = delete;
  EmoneyExchange& operator=(const EmoneyExchange&) = delete;

  // Drains, sends the payload once and receives one reply for at most quickTimeoutMs: silence
  // is Ok (the pad took it), ESC is CancelledOnPad, anything else as `stray` says.
  LinkStatus sendRequest(std::span<const std::uint8_t> payload, std::uint32_t quickTimeoutMs,
                         StrayReply stray);
  // Awaits the answer; on Ok its bytes are in `answer` (see takeAnswer) and its payload in
  // answerPayload().
  LinkStatus receiveAnswer(AnswerForm form, AnswerCodes codes, std::uint32_t timeoutMs,
                           std::span<std::uint8_t> answer);
  // Drains, sends, and awaits the acknowledgement for 3000 ms: ACK Ok, ESC CancelledOnPad,
  // Timeout, any other reply or a bad frame BadFrame. One attempt.
  LinkStatus sendText(std::span<const std::uint8_t> payload);

  // The payload of the newest intact frame of this call (empty when none came).
  std::span<const std::uint8_t> answerPayload() const;

 private:
  void keepIfIntact(const ReceivedFrame& frame);
  // Notes why an awaited answer was not taken; returns `status`.
  LinkStatus noteAnswerFailure(AnswerCodes codes, LinkStatus status, std::uint32_t waitedMs) const;
  LinkStatus judgeKept(AnswerCodes codes, std::span<std::uint8_t> answer) const;

  PadLink& link_;
  std::array<std::uint8_t, PadLink::kFrameBufferSize> kept_{};
  std::size_t keptSize_ = 0;  // 0 until an intact frame came (every intact frame has a code)
};

}  // namespace orveka
