#pragma once

#include <array>
#include <cstdint>

#include "sign/codec/sign_frame.h"
#include "sign/codec/sign_images.h"

namespace orveka {

// Turns sign frames (see sign_frame.h) into pictures and pictures into frames. Every work area
// lives in the object, so two codecs may run on two threads at once; one codec serves one call
// at a time.
class SignImageCodec {
 public:
  // unpackBytes result for a payload that ends inside a code, calls for bytes it does not hold,
  // or would produce more than the output holds.
  static constexpr std::int32_t kUnpackRejected = -1;

  // ---- decoding ----

  // Decodes one frame into `image`, which the caller has cleared; ink is only ever added.
  // 1024 when the frame was decoded, 0 when it was rejected (short, bad check byte, a header
  // longer than L, or a payload that asks for more than it holds or than the work area takes).
  std::int32_t decode(const std::uint8_t* frame, std::int32_t frameLength, SignPageImage& image);

  // Unpacks `payloadLength` bytes packed with `method` (1 to 4) into `out` (`outCapacity`
  // bytes); any other method produces nothing. Never reads past the payload nor writes past
  // `outCapacity`. Returns the count produced, or kUnpackRejected.
  static std::int32_t unpackBytes(const std::uint8_t* payload, std::int32_t payloadLength,
                                  std::uint8_t* out, std::uint16_t outCapacity, std::uint8_t method,
                                  bool wide, bool halfHeight, bool swapped);

  // Draws the tiles whose block-map bits are set (4 map bytes for narrow tiles, 2 for wide) from
  // `tileBytes` (at least 1024 bytes, tiles in position order) into `image`.
  static void placeTiles(const std::uint8_t* blockMap, const std::uint8_t* tileBytes,
                         SignPageImage& image, bool halfHeight, bool wide);

  // XOR of `count` bytes; 0 when `count` is below 1.
  static std::uint8_t xorCheck(const std::uint8_t* bytes, std::int32_t count);

  // ---- encoding ----

  // Writes every byte of `pageImage` from the captured `rowImage` (row layout, 0 = ink).
  // Returns 0.
  static std::int32_t rowToPage(SignPageImage& pageImage, const SignRowImage& rowImage);

  // Builds the shortest frame for `image` over both tile layouts, raw and with the four packing
  // methods, into `frame` (`frameCapacity` bytes; sign_frame::kMaxFrameLength always suffices).
  // Returns the frame length L + 3 (at least 10), or 0 when `frameCapacity` is too small.
  std::int32_t encode(std::uint8_t* frame, std::uint16_t frameCapacity, const SignPageImage& image);

  // Fills `tiles` (1024 bytes, cleared by the caller) with every tile of one layout, in position
  // order.
  static void tileImage(const SignPageImage& image, std::uint8_t* tiles, bool wide);

  // Sets a block-map bit for each tile holding ink (`blockMap`: 4 bytes cleared by the caller)
  // and moves those tiles, in order, to the front of `tiles`. Returns their byte count N.
  static std::uint16_t collectTiles(std::uint8_t* blockMap, std::uint8_t* tiles, bool wide);

  // Packs `length` bytes of `source` with `method` (1 to 4) into `out` (`outCapacity` bytes,
  // cleared by the caller). `source` is changed in place: when it holds at least as many 0x00 as
  // 0xFF bytes the two values are exchanged and `swappedOut` is set to 1 (else 0). Returns the
  // packed length, or -1 when `out` is too small (2 * length + 2 + length / 8 always suffices).
  static std::int32_t packBytes(std::uint16_t length, std::uint8_t* source, std::uint8_t* out,
                                std::uint16_t outCapacity, std::uint8_t method,
                                std::uint8_t& swappedOut, bool wide);

 private:
  static constexpr std::size_t kTileArrayBytes = kSignImageBytes;
  static constexpr std::size_t kPackedBytes = 2 * kSignImageBytes + 2 + kSignImageBytes / 8;

  struct Layout {
    std::array<std::uint8_t, kTileArrayBytes> tiles;  // the collected tiles, exchanged for packing
    std::array<std::uint8_t, kTileArrayBytes> saved;  // the collected tiles, before any exchange
    std::array<std::uint8_t, kPackedBytes> packed;
    std::array<std::uint8_t, 4> blockMap;
    std::uint16_t tileByteCount;
  };

  std::array<std::uint8_t, sign_frame::kWorkAreaBytes> workArea_{};
  std::array<Layout, 2> layouts_{};  // narrow, wide
};

}  // namespace orveka
