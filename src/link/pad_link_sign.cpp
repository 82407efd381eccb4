/*
 * Sends the pad a start request with the key and display text, fetches the sign data and reads pen
 * points. Both requests set retryCounter to 2 and count it down before a repeat, so each goes out
 * at most three times. Silence has opposite meanings: it accepts the start request but ends the
 * data request as a failure. What is received lands in the shared frameBuffer_, so a reply must be
 * used before the next receive overwrites it.
 */
#include <cstring>
#include <string>

#include "link/display_line.h"
#include "link/link_outcome.h"
#include "link/pad_link.h"
#include "settings/key_value.h"
#include "settings/settings_store.h"

namespace orveka {
namespace {

constexpr std::uint8_t kSignStartPdx5000 = 0xA7;
constexpr std::uint8_t kSignStart = 0xA1;
constexpr std::uint8_t kSignDataRequest = 0xA2;
constexpr std::uint8_t kSignDataAnswer = 0xB2;
constexpr std::uint32_t kSignStartQuietMs = 100;
constexpr std::uint32_t kSignDataWaitMs = 20000;
constexpr std::uint32_t kPenWaitMs = 100;

// Offsets within the 0xB2 answer's payload.
constexpr std::size_t kSerialAt = 1;
constexpr std::size_t kLengthAt = 17;
constexpr std::size_t kDataAt = 19;

}  // namespace

LinkStatus PadLink::requestSignStart(const KeyValue& signKey, const char* line1, const char* line2,
                                     const char* line3, const char* line4) {
  retryCounter = 2;
  std::uint8_t payload[86];
  payload[0] = settings_.checkedModelIs("PDX-5000") ? kSignStartPdx5000 : kSignStart;
  payload[1] = '0';
  payload[2] = '0';
  std::memcpy(payload + 3, signKey.text(), KeyValue::kDigits);
  const char* lines[] = {line1, line2, line3, line4};
  // The key ends before offset 19, which leaves 67 of the 86 bytes for four display lines and the
  // three separators between them.
  std::uint8_t* field = payload + 19;
  for (int i = 0; i < 4; ++i) {
    if (i != 0) *field++ = code::kFieldSeparator;
    putDisplayLine(field, lines[i]);
    field += kDisplayLineSize;
  }
  std::string replies;
  for (int sends = 1;; ++sends) {
    drainInput();
    if (const LinkStatus sent = sendFrame(payload, sizeof payload); sent != LinkStatus::Ok) {
      return sent;
    }
    const LinkStatus status =
        receiveReply(frameBuffer_.data(), frameBuffer_.size(), kSignStartQuietMs);
    if (status == LinkStatus::Timeout) return LinkStatus::Ok;  // silence: the pad took it
    // A failed port or a cancel on the PC is no silence: the pad did not take anything.
    if (endsTheCall(status)) return status;
    if (status == LinkStatus::Ok && replyCode(frameBuffer_.data()) == code::kEsc) {
      noteRequestFailure(payload[0], "cancelled on the pad (ESC)");
      return LinkStatus::CancelledOnPad;
    }
    replies += (replies.empty() ? "" : ", ") + replyText(status, frameBuffer_.data());
    // With sends at 1, 2 and 3 the counter stands at 2, 1 and 0 here, so the third unusable reply
    // gives up.
    if (retryCounter == 0) {
      noteRequestFailure(payload[0], "not taken (" + triesText(sends, replies) + ")");
      return LinkStatus::BadFrame;
    }
    --retryCounter;
  }
}

LinkStatus PadLink::requestSignData(std::uint8_t* serialOut, std::uint16_t* lengthOut,
                                    std::uint8_t* signDataOut, std::uint8_t* trailerOut) {
  if (!isOpen()) return LinkStatus::NotOpen;
  retryCounter = 2;
  const bool pausesFirst =
      settings_.checkedModelIs("PDX-IMG") || settings_.checkedModelIs("PDX-5020");
  std::uint8_t* frame = frameBuffer_.data();
  for (;;) {
    drainInput();
    sendCode(kSignDataRequest);
    // A pause cut short by orveka_cancel leaves the receive below to report it.
    if (pausesFirst) pause(300);
    LinkStatus status = receiveReply(frame, frameBuffer_.size(), kSignDataWaitMs);
    if (status == LinkStatus::Ok) {
      if (replyCode(frame) == code::kEsc) return LinkStatus::CancelledOnPad;
      if (replyCode(frame) != code::kNak) break;
      // A NAK counts as a bad frame, so it takes the same way to a repeat of the request.
      status = LinkStatus::BadFrame;
    }
    // Only a bad frame is worth a repeat: a timeout, a cancel or a failed port ends the exchange
    // at once, with tries left or not.
    if (status != LinkStatus::BadFrame || retryCounter == 0) {
      sendCode(code::kEot);
      return status;
    }
    --retryCounter;
  }

  const std::uint8_t* payload = frame + 3;
  const std::size_t payloadSize = ((std::size_t{frame[1]} << 8) | frame[2]) - 1;  // without ETX
  // The length is high byte first at offsets 17 and 18: 0x01 0x2C gives 300. A payload too short
  // to hold both bytes counts as length 0 and is then refused by the size check below.
  const std::size_t length = payloadSize > kLengthAt + 1
                                 ? (std::size_t{payload[kLengthAt]} << 8) | payload[kLengthAt + 1]
                                 : 0;
  // The stated length must fit the caller's area and the frame that carried it.
  if (replyCode(frame) != kSignDataAnswer || payloadSize < kDataAt || length > kSignDataSize ||
      kDataAt + length > payloadSize) {
    sendCode(code::kEot);
    return LinkStatus::BadFrame;
  }
  // The caller's areas are written only from here on, so a refused answer leaves them as they
  // were.
  std::memcpy(serialOut, payload + kSerialAt, kSerialSize);
  *lengthOut = static_cast<std::uint16_t>(length);
  std::memcpy(signDataOut, payload + kDataAt, length);
  // A pad without a trailer ends the frame right after the sign data and its one extra byte.
  const std::size_t trailerAt = kDataAt + length + 1;
  // With 100 bytes of sign data these fill offsets 19 to 118, the extra byte is at 119 and the
  // trailer starts at 120. Without a trailer, trailerOut stays untouched.
  if (trailerAt + kTrailerSize <= payloadSize && payload[trailerAt] != code::kEtx) {
    std::memcpy(trailerOut, payload + trailerAt, kTrailerSize);
  }
  sendCode(code::kEot);
  return LinkStatus::Ok;
}

LinkStatus PadLink::readPenEvent(char* kind, std::uint8_t* x, std::uint8_t* y) {
  std::uint8_t* frame = frameBuffer_.data();
  // Models other than this one send each pen point as two frames: the first is taken off the line
  // and its outcome dropped, so the second alone decides the status.
  if (!settings_.checkedModelIs("PDX-5000")) {
    receiveFrame(frame, frameBuffer_.size(), kPenWaitMs);
  }
  const LinkStatus status = receiveFrame(frame, frameBuffer_.size(), kPenWaitMs);
  if (status != LinkStatus::Ok) return status;
  *kind = '1';
  *x = frame[2];
  *y = frame[3];
  return LinkStatus::Ok;
}

}  // namespace orveka
