/*
 * Builds the pad's entry and PIN requests and reads their replies. Number and password entry share
 * one fixed layout and differ only in the kind text, while a PIN request varies in length with the
 * caller's text. Each read function makes a single short wait, so a caller that wants to wait
 * longer calls it again after Timeout.
 */
#include "keypad/entry_requests.h"

#include <algorithm>
#include <cstring>

#include "base/bounded_copy.h"
#include "base/pad_codes.h"
#include "base/secure_wipe.h"
#include "keypad/entry_answers.h"
#include "link/answer_wait.h"
#include "link/display_line.h"

namespace orveka {
namespace {

constexpr std::uint32_t kAnswerWaitMs = 100;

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
  // The size is always 4 * (16 + 1) + 2 = 70 bytes, and both payload arrays are sized to include
  // it.
  return static_cast<std::size_t>(p - out);
}

LinkStatus requestEntry(PadLink& link, const char* kind, const DisplayLines& lines) {
  // One code byte, three kind characters and the 70 bytes of putLines make 74.
  std::array<std::uint8_t, 74> payload{};
  payload[0] = code::kEntryRequest;
  std::memcpy(&payload[1], kind, 3);
  putLines(&payload[4], lines);
  return link.sendObjectableRequest(payload);
}

}  // namespace

void copyEntryAnswer(char* area, std::size_t size, const EntryAnswer& answer) {
  const char* text = reinterpret_cast<const char*>(answer.data.data());
  // strlen relies on the NUL that parseEntryAnswer puts after the data.
  copyIntoArea(area, size, text, std::strlen(text));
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
  // This bound keeps the writes inside payload: the parts around the text take 1 + 3 + 16 + 4 + 70
  // = 94 bytes, so a text of 255 fills the array exactly.
  if (n > kMaxPinRequestText) return LinkStatus::BadFrame;
  // Built here rather than in the link's buffer, and wiped after: it carries the PIN key.
  std::array<std::uint8_t, kMaxPinRequestText + 94> payload{};
  std::uint8_t* p = payload.data();
  *p++ = code::kPinRequest;
  std::memcpy(p, requestText, n);
  p += n;
  *p++ = code::kFieldSeparator;
  *p++ = '0';
  *p++ = '1';
  // The key's 16 digits fill a display line field exactly, so the same copy serves for it.
  putDisplayLine(p, pinKey);
  p += kDisplayLineSize;
  for (const char digit : {'0', '4', '0', '6'}) *p++ = static_cast<std::uint8_t>(digit);
  p += putLines(p, lines);
  const LinkStatus status = link.sendObjectableRequest(
      std::span<const std::uint8_t>(payload.data(), static_cast<std::size_t>(p - payload.data())));
  secureWipe(payload.data(), payload.size());
  return status;
}

LinkStatus readEntryReply(PadLink& link, EntryAnswer& answer) {
  return receiveParsedAnswer(link, kAnswerWaitMs, parseEntryAnswer, answer);
}

// Follows the steps of receiveParsedAnswer, but written out because the parsed copy is wiped here.
LinkStatus readPinReply(PadLink& link, PinAnswer& answer) {
  if (!link.isOpen()) return LinkStatus::NotOpen;
  const ReceivedFrame frame = link.receiveWithNak(kAnswerWaitMs);
  if (!frame.ok()) return frame.status;
  std::optional<PinAnswer> parsed = parsePinAnswer(frame.payload);
  if (!parsed.has_value()) {
    // An EOT is also refused by the parser, so it is told apart from a bad reply only here.
    return frame.code() == code::kEot ? LinkStatus::PadEnded : LinkStatus::BadFrame;
  }
  answer = *parsed;
  // The field carries the encrypted PIN: the parser's copy does not outlive the hand-over.
  secureWipe(&*parsed, sizeof(PinAnswer));
  return LinkStatus::Ok;
}

}  // namespace orveka
