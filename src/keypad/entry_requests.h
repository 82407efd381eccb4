#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "keypad/entry_answers.h"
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

// The stored answer's text into a caller's area of `size` bytes, bounded as copyIntoArea
// (base/bounded_copy.h) does.
void copyEntryAnswer(char* area, std::size_t size, const EntryAnswer& answer);

// code::kEntryRequest kind "114": the pad prompts for a customer number.
LinkStatus requestNumberEntry(PadLink& link, const DisplayLines& lines);
// code::kEntryRequest kind "014": the pad prompts for a password.
LinkStatus requestPasswordEntry(PadLink& link, const DisplayLines& lines);

// The longest request text a PIN request carries (its length travels in 8 bits).
inline constexpr std::size_t kMaxPinRequestText = 255;
// code::kPinRequest with the caller's text and the PIN key value (16 hexadecimal digits). A text
// longer than kMaxPinRequestText is refused with BadFrame before anything is sent.
LinkStatus requestPinEntry(PadLink& link, const char* requestText, const char* pinKey,
                           const DisplayLines& lines);

// One receive time-out (100 ms) of waiting for the entry answer: Ok with the answer
// stored, NotOpen, Timeout, PadEnded (reply EOT) or BadFrame (another reply, or frames that
// stayed bad after two NAKs).
LinkStatus readEntryReply(PadLink& link, EntryAnswer& answer);
// The same for the PIN answer.
LinkStatus readPinReply(PadLink& link, PinAnswer& answer);

}  // namespace orveka
