#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace orveka {

inline constexpr std::size_t kSignDataSize = 1536;
inline constexpr std::size_t kPadSerialSize = 16;
inline constexpr std::size_t kSignTrailerSize = 32;

// The sign data (code::kSignData) answer: the pad serial number, the sign data (a view into the
// parsed payload) and the 32-byte trailer when the pad sent one.
struct SignDataAnswer {
  std::array<std::uint8_t, kPadSerialSize> serial{};
  std::span<const std::uint8_t> signData;
  std::optional<std::array<std::uint8_t, kSignTrailerSize>> trailer;
};

// Reads a sign data (code::kSignData) payload (code first): serial, big-endian length L, L bytes of
// sign data, one byte, the trailer. Nothing when the code is another, the payload is too short for
// its stated length, L exceeds kSignDataSize or is not a multiple of 8 (the cipher's block). A pad
// without a trailer ends the frame after the sign data and its one extra byte; a trailer whose
// first byte is ETX counts as absent.
std::optional<SignDataAnswer> parseSignDataAnswer(std::span<const std::uint8_t> payload);

}  // namespace orveka
