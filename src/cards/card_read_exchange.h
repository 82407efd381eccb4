#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "link/link_status.h"
#include "link/pad_link.h"

namespace orveka {

// The RF card answer as the reader stores it.
struct CardAnswer {
  static constexpr std::size_t kMaxData = 40;
  std::uint8_t length = 0;  // as the answer states it (two decimal digits)
  // The card data and a NUL at the stated length, which is bounded to kMaxData.
  std::array<std::uint8_t, kMaxData + 1> data{};
  std::uint8_t secondLength = 0;
  std::uint8_t extra = 0;  // the first length digit as it arrived
};

// code::kCardRead: the literal "YYMMDDHHMMSS", the amount left-aligned in 12 characters (spaces
// after), the four display lines with separators, "03". Ok when the pad stays silent for 100 ms,
// CancelledOnPad on ESC, BadFrame after three sends answered otherwise. The amount must fit.
LinkStatus requestCardRead(PadLink& link, const char* amount, const char* amountLine,
                           const char* line2, const char* line3, const char* line4);

// code::kCardAnswer (code first): two length digits, one unused byte, the data up to the first ETX
// within the payload, at most 40 bytes. Nothing for another code or a payload shorter than three
// bytes.
std::optional<CardAnswer> parseCardAnswer(std::span<const std::uint8_t> payload);

// One 300 ms wait for the card answer (two length digits, one unused byte, the data up to
// the frame's end, at most 40 bytes). Ok with `answer` filled; NotOpen, Timeout, PadEnded (EOT)
// or BadFrame (another reply, or frames that stayed bad after the NAKs).
LinkStatus readCardReply(PadLink& link, CardAnswer& answer);

}  // namespace orveka
