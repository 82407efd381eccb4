#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/link_status.h"
#include "link/pad_link.h"

namespace orveka {

// The four display lines of an entry request.
struct DisplayLines {
  const char* line1;
  const char* line2;
  const char* line3;
  const char* line4;
};

// The pad's entry answer as the reader stores it: the length as the pad stated it, then the
// data and a NUL after it. The data holds at most 50 bytes: a longer statement is cut to them.
struct EntryAnswer {
  static constexpr std::size_t kMaxData = 50;
  std::uint8_t length = 0;
  std::array<std::uint8_t, kMaxData + 1> data{};
};

// The stored answer's text into a caller's area of `size` bytes, bounded as copyIntoArea
// (keypad/bounded_copy.h) does.
void copyEntryAnswer(char* area, std::size_t size, const EntryAnswer& answer);

// The PIN answer: stated length, the two bytes after it, and the 16-byte PIN field and a NUL.
struct PinAnswer {
  static constexpr std::size_t kFieldSize = 16;
  std::uint8_t length = 0;
  std::array<std::uint8_t, 2> extra{};
  std::array<std::uint8_t, 51> data{};
};

// Sends a request that the pad does not acknowledge but only objects to: silence for 100 ms
// means accepted (Ok); ESC: CancelledOnPad; anything else resends, at most three sends, then
// BadFrame. A failed port (PortFailed) or orveka_cancel (CancelledOnPc) ends it at once.
// Failures are noted with the request's name.
LinkStatus sendObjectableRequest(PadLink& link, std::span<const std::uint8_t> payload);

// 0xA3 kind "114": the pad prompts for a customer number.
LinkStatus requestNumberEntry(PadLink& link, const DisplayLines& lines);
// 0xA3 kind "014": the pad prompts for a password.
LinkStatus requestPasswordEntry(PadLink& link, const DisplayLines& lines);

// The longest request text a PIN request carries (its length travels in 8 bits).
inline constexpr std::size_t kMaxPinRequestText = 255;
// 0xA4 with the caller's text and the PIN key value (16 hexadecimal digits). A text longer than
// kMaxPinRequestText is refused with BadFrame before anything is sent.
LinkStatus requestPinEntry(PadLink& link, const char* requestText, const char* pinKey,
                           const DisplayLines& lines);

// One receive time-out (100 ms) of waiting for the entry answer 0xB3: Ok with the answer
// stored, NotOpen, Timeout, PadEnded (reply 0x04) or BadFrame (another reply, or frames that
// stayed bad after two NAKs).
LinkStatus readEntryReply(PadLink& link, EntryAnswer& answer);
// The same for the PIN answer 0xB4.
LinkStatus readPinReply(PadLink& link, PinAnswer& answer);

}  // namespace orveka
