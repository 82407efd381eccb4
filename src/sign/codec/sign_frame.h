#pragma once

#include <cstddef>
#include <cstdint>

// The compressed picture the pad sends (before encryption):
//   0  2  frame length L (big-endian): bytes from offset 2 up to the last payload byte
//   2  1  flags
//   3  4  block map (narrow tiles) or 2 (wide tiles), one bit per tile position, MSB first
//   .  2  tile byte count N (big-endian), before packing
//   .  .  payload, raw or packed
//   2+L 1 check byte: XOR of the L bytes from offset 2
namespace orveka::sign_frame {

inline constexpr std::uint8_t kHalfHeight = 0x01;
inline constexpr std::uint8_t kWideTiles = 0x02;
inline constexpr std::uint8_t kSwapped = 0x04;  // 0x00 and 0xFF exchanged before packing
inline constexpr std::uint8_t kMethodMask = 0x70;
inline constexpr int kMethodShift = 4;
inline constexpr std::uint8_t kPacked = 0x80;

inline constexpr std::size_t kNarrowPayloadOffset = 9;
inline constexpr std::size_t kWidePayloadOffset = 7;
inline constexpr std::size_t kNarrowBlockMapBytes = 4;
inline constexpr std::size_t kWideBlockMapBytes = 2;

// Narrow tiles: 16 x 16 pixels, 8 across, 4 down. Wide tiles: 32 x 16 pixels, 4 across, 4 down.
inline constexpr int kTileHeight = 16;
inline constexpr int kNarrowTilesAcross = 8;
inline constexpr int kWideTilesAcross = 4;
inline constexpr int kTilesDown = 4;
inline constexpr std::size_t kNarrowTileBytes = 32;
inline constexpr std::size_t kWideTileBytes = 64;

// The longest frame: 32 full narrow tiles sent raw (9 + 1024 + 1 bytes), and its encryption
// rounded up to whole DES blocks.
inline constexpr std::size_t kMaxFrameLength = 1034;
inline constexpr std::size_t kMaxSignDataLength = 1040;

// The decoder's tile-byte area; a well-formed frame needs at most 1024 of it.
inline constexpr std::size_t kWorkAreaBytes = 2048;

}  // namespace orveka::sign_frame
