#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orveka {

// The signature area is 128 by 64 one-bit pixels; both layouts hold it in 1024 bytes.
inline constexpr int kSignImageWidth = 128;
inline constexpr int kSignImageHeight = 64;
inline constexpr std::size_t kSignImageBytes = 1024;

// Page layout (what the pad's frames decode to): byte (y / 8) * 128 + x holds pixel (x, y) in
// bit y mod 8; 1 = ink.
using SignPageImage = std::array<std::uint8_t, kSignImageBytes>;

// Row layout (what the signature window captures, and the BMP pixel block): byte
// (63 - y) * 16 + x / 8 holds pixel (x, y) in bit 7 - (x mod 8); 0 = ink, bottom row first.
using SignRowImage = std::array<std::uint8_t, kSignImageBytes>;

}  // namespace orveka
