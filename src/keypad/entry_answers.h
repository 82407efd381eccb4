#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orveka {

// The pad's entry answer as the reader stores it: the length as the pad stated it, then the
// data and a NUL after it. The data holds at most 50 bytes: a longer statement is cut to them.
struct EntryAnswer {
  static constexpr std::size_t kMaxData = 50;
  std::uint8_t length = 0;
  std::array<std::uint8_t, kMaxData + 1> data{};
};

// The PIN answer: stated length, the two bytes after it, and the 16-byte PIN field and a NUL.
struct PinAnswer {
  static constexpr std::size_t kFieldSize = 16;
  std::uint8_t length = 0;
  std::array<std::uint8_t, 2> extra{};
  std::array<std::uint8_t, 51> data{};
};

// code::kEntryAnswer (code first): two ASCII length digits, tens first, taken modulo 256, then the
// characters. Only bytes the payload carries are taken, at most kMaxData. Nothing for another code
// or a payload shorter than the code and the digits.
std::optional<EntryAnswer> parseEntryAnswer(std::span<const std::uint8_t> payload);
// code::kPinAnswer (code first): two length digits, two bytes, the 16-byte PIN field. Nothing for
// another code or a payload too short for the field.
std::optional<PinAnswer> parsePinAnswer(std::span<const std::uint8_t> payload);

}  // namespace orveka
