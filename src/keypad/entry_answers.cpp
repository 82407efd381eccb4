/*
 * Turns a pad payload into a fixed-size answer, or into nothing when its code or size does not
 * fit.
 */
#include "keypad/entry_answers.h"

#include "base/pad_codes.h"

#include <algorithm>

namespace orveka {
namespace {

std::uint8_t statedLength(std::span<const std::uint8_t> digits) {
  // The digits '1' and '6' give 1 * 10 + 6 = 16.
  return static_cast<std::uint8_t>((digits[0] - '0') * 10 + (digits[1] - '0'));
}

}  // namespace

std::optional<EntryAnswer> parseEntryAnswer(std::span<const std::uint8_t> payload) {
  if (payload.size() < 3 || payload[0] != code::kEntryAnswer) return std::nullopt;
  EntryAnswer answer;
  answer.length = statedLength(payload.subspan(1, 2));
  // With 60 stated and 63 payload bytes, min(60, 60, 50) takes 50 while length still says 60.
  const std::size_t taken =
      std::min({std::size_t{answer.length}, payload.size() - 3, EntryAnswer::kMaxData});
  std::copy_n(payload.begin() + 3, taken, answer.data.begin());
  // taken is at most 50 and data holds 51 bytes, so the NUL has a place.
  answer.data[taken] = 0;
  return answer;
}

std::optional<PinAnswer> parsePinAnswer(std::span<const std::uint8_t> payload) {
  if (payload.size() < 5 + PinAnswer::kFieldSize || payload[0] != code::kPinAnswer) {
    return std::nullopt;
  }
  PinAnswer answer;
  answer.length = statedLength(payload.subspan(1, 2));
  answer.extra = {payload[3], payload[4]};
  std::copy_n(payload.begin() + 5, PinAnswer::kFieldSize, answer.data.begin());
  answer.data[PinAnswer::kFieldSize] = 0;
  return answer;
}

}  // namespace orveka
