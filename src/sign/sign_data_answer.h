#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orveka {

inline constexpr std::uint8_t kSignDataAnswerCode = 0xB2;
inline constexpr std::size_t kSignDataSize = 1536;
inline constexpr std::size_t kPadSerialSize = 16;
inline constexpr std::size_t kSignTrailerSize = 32;

// The 0xB2 answer: the pad serial number, the sign data (a view into the parsed payload) and the
// 32-byte trailer when the pad sent one.
struct SignDataAnswer {
  std::array<std::uint8_t, kPadSerialSize> serial{};
  std::span<const std::uint8_t> signData;
  std::optional<std::array<std::uint8_t, kSignTrailerSize>> trailer;
};

// Reads a 0xB2 payload (code first): serial, big-endian length L, L bytes of sign data, one byte,
// the trailer. Nothing when the code is another, the payload is too short for its stated
// length or L exceeds kSignDataSize. A pad without a trailer ends the frame after the sign data
// and its one extra byte; a trailer whose first byte is ETX counts as absent.
std::optional<SignDataAnswer> parseSignDataAnswer(std::span<const std::uint8_t> payload);

}  // namespace orveka
