#include "keypad/entry_requests.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "keypad/bounded_copy.h"
#include "link/display_line.h"
#include "link/link_outcome.h"
#include "settings/secure_wipe.h"

namespace orveka {
namespace {

constexpr std::uint32_t kObjectionWaitMs = 100;
constexpr std::uint32_t kAnswerWaitMs = 100;
constexpr std::uint8_t kEntryAnswer = 0xB3;
constexpr std::uint8_t kPinAnswer = 0xB4;

// Four display line fields, each followed by the field separator, then "03".
std::size_t putLines(std::uint8_t* out, const DisplayLines& lines) {
  std::uint8_t* p = out;
  for (const char* line : {lines.line1, lines.line2, lines.line3, lines.line4}) {
    putDisplayLine(p, line);
    p += kDisplayLineSize;
    *p++ = code::kFieldSeparator;
  }
  *p++ = '0';
  *p++ = '3';
  return static_cast<std::size_t>(p - out);
}

LinkStatus requestEntry(PadLink& link, const char* kind, const DisplayLines& lines) {
  std::array<std::uint8_t, 74> payload{};
  payload[0] = 0xA3;
  std::memcpy(&payload[1], kind, 3);
  putLines(&payload[4], lines);
  return sendObjectableRequest(link, payload);
}

// Receives one reply, answering bad frames with NAK: at most three receives. A time-out ends
// the wait at once. After the third bad frame the answer is BadFrame, whatever the buffer holds.
LinkStatus receiveWithNak(PadLink& link) {
  std::uint8_t* buffer = link.frameBuffer();
  link.retryCounter = 2;
  LinkStatus status = link.receiveReply(buffer, PadLink::kFrameBufferSize, kAnswerWaitMs);
  while (status != LinkStatus::Ok) {
    if (status == LinkStatus::Timeout || endsTheCall(status)) return status;
    link.sendCode(code::kNak);
    if (link.retryCounter == 0) return LinkStatus::BadFrame;
    --link.retryCounter;
    status = link.receiveReply(buffer, PadLink::kFrameBufferSize, kAnswerWaitMs);
  }
  return status;
}

// Payload bytes of the frame in the link's buffer (its length field counts the ETX too).
std::size_t payloadSize(const std::uint8_t* frame) {
  const std::size_t counted = (std::size_t{frame[1]} << 8) | frame[2];
  return counted - 1;  // a good frame counts at least 2
}

std::uint8_t statedLength(const std::uint8_t* digits) {
  return static_cast<std::uint8_t>((digits[0] - '0') * 10 + (digits[1] - '0'));
}

}  // namespace

void copyEntryAnswer(char* area, std::size_t size, const EntryAnswer& answer) {
  const char* text = reinterpret_cast<const char*>(answer.data.data());
  copyIntoArea(area, size, text, std::strlen(text));
}

LinkStatus sendObjectableRequest(PadLink& link, std::span<const std::uint8_t> payload) {
  link.retryCounter = 2;
  std::string replies;
  for (int sends = 1;; ++sends) {
    link.drainInput();
    if (const LinkStatus sent =
            link.sendFrame(payload.data(), static_cast<std::uint16_t>(payload.size()));
        sent != LinkStatus::Ok) {
      return sent;
    }
    const LinkStatus status =
        link.receiveReply(link.frameBuffer(), PadLink::kFrameBufferSize, kObjectionWaitMs);
    if (status == LinkStatus::Timeout) return LinkStatus::Ok;
    // A failed port or a cancel on the PC is no silence: the pad did not take anything.
    if (endsTheCall(status)) return status;
    if (status == LinkStatus::Ok && PadLink::replyCode(link.frameBuffer()) == code::kEsc) {
      PadLink::noteRequestFailure(payload[0], "cancelled on the pad (ESC)");
      return LinkStatus::CancelledOnPad;
    }
    replies += (replies.empty() ? "" : ", ") + PadLink::replyText(status, link.frameBuffer());
    if (link.retryCounter == 0) {
      PadLink::noteRequestFailure(payload[0],
                                  "not taken (" + PadLink::triesText(sends, replies) + ")");
      return LinkStatus::BadFrame;
    }
    --link.retryCounter;
  }
}

LinkStatus requestNumberEntry(PadLink& link, const DisplayLines& lines) {
  return requestEntry(link, "114", lines);
}

LinkStatus requestPasswordEntry(PadLink& link, const DisplayLines& lines) {
  return requestEntry(link, "014", lines);
}

LinkStatus requestPinEntry(PadLink& link, const char* requestText, const char* pinKey,
                           const DisplayLines& lines) {
  const std::size_t n = std::strlen(requestText);
  if (n > kMaxPinRequestText) return LinkStatus::BadFrame;
  // Built here rather than in the link's buffer, and wiped after: it carries the PIN key.
  std::array<std::uint8_t, kMaxPinRequestText + 94> payload{};
  std::uint8_t* p = payload.data();
  *p++ = 0xA4;
  std::memcpy(p, requestText, n);
  p += n;
  *p++ = code::kFieldSeparator;
  *p++ = '0';
  *p++ = '1';
  putDisplayLine(p, pinKey);
  p += kDisplayLineSize;
  for (const char digit : {'0', '4', '0', '6'}) *p++ = static_cast<std::uint8_t>(digit);
  p += putLines(p, lines);
  const LinkStatus status = sendObjectableRequest(
      link,
      std::span<const std::uint8_t>(payload.data(), static_cast<std::size_t>(p - payload.data())));
  secureWipe(payload.data(), payload.size());
  return status;
}

namespace {

// Receives one answer into the link's buffer: Ok when its reply code is `expected` and its payload
// holds at least `minPayload` bytes; PadEnded for 0x04; BadFrame for anything else.
LinkStatus receiveAnswer(PadLink& link, std::uint8_t expected, std::size_t minPayload) {
  if (!link.isOpen()) return LinkStatus::NotOpen;
  const LinkStatus status = receiveWithNak(link);
  if (status != LinkStatus::Ok) return status;
  const std::uint8_t* frame = link.frameBuffer();
  const std::uint8_t reply = PadLink::replyCode(frame);
  if (reply == code::kEot) return LinkStatus::PadEnded;
  // Too short an answer would leave stale buffer bytes in its fields: it is not taken.
  if (reply != expected || payloadSize(frame) < minPayload) return LinkStatus::BadFrame;
  return LinkStatus::Ok;
}

}  // namespace

LinkStatus readEntryReply(PadLink& link, EntryAnswer& answer) {
  const LinkStatus status = receiveAnswer(link, kEntryAnswer, 3);
  if (status != LinkStatus::Ok) return status;
  const std::uint8_t* frame = link.frameBuffer();
  answer.length = statedLength(frame + 4);
  // Only bytes that arrived in this frame are taken, and no more than the area holds.
  const std::size_t taken =
      std::min({std::size_t{answer.length}, payloadSize(frame) - 3, EntryAnswer::kMaxData});
  std::memcpy(answer.data.data(), frame + 6, taken);
  answer.data[taken] = 0;
  return LinkStatus::Ok;
}

LinkStatus readPinReply(PadLink& link, PinAnswer& answer) {
  const LinkStatus status = receiveAnswer(link, kPinAnswer, 5 + PinAnswer::kFieldSize);
  if (status != LinkStatus::Ok) return status;
  const std::uint8_t* frame = link.frameBuffer();
  answer.length = statedLength(frame + 4);
  answer.extra = {frame[6], frame[7]};
  std::memcpy(answer.data.data(), frame + 8, PinAnswer::kFieldSize);
  answer.data[PinAnswer::kFieldSize] = 0;
  return LinkStatus::Ok;
}

}  // namespace orveka
