/*
 * Turns a captured picture into the page layout, and a page-layout picture into a compressed sign
 * frame. For a frame, the picture is cut into narrow and then wide tiles, tiles without ink are
 * dropped, and the rest is measured raw and under four packing methods; the winner is then framed.
 * The two entries of layouts_ carry tiles, block maps and packed bytes between these steps. The
 * packing codes are the ones unpackBytes reads, so a change to a code has to be made on both
 * sides.
 */
#include <cstring>

#include "sign/codec/sign_image_codec.h"

namespace orveka {

using namespace sign_frame;

namespace {

constexpr std::uint8_t kRunByte = 0xFF;  // what the packing methods shorten
constexpr std::uint8_t kEscape = 0xFF;   // the next byte is taken as it is (or a run count)

// payloadOffset covers the length field, the flags, the block map and the tile byte count: 2 + 1 +
// 4 + 2 = 9 for narrow tiles, 2 + 1 + 2 + 2 = 7 for wide. Both layouts fill the same 1024 bytes,
// as 32 tiles of 32 or 16 tiles of 64.
struct LayoutShape {
  int across;
  std::size_t tileSize;
  std::size_t mapBytes;
  std::size_t payloadOffset;
};

constexpr LayoutShape shapeOf(bool wide) {
  return wide
             ? LayoutShape{kWideTilesAcross, kWideTileBytes, kWideBlockMapBytes, kWidePayloadOffset}
             : LayoutShape{kNarrowTilesAcross, kNarrowTileBytes, kNarrowBlockMapBytes,
                           kNarrowPayloadOffset};
}

// Lets the packers write without checking each byte. After the first byte that does not fit,
// count_ stays at or above capacity_, so nothing more is stored and result() gives -1 whatever
// follows.
class BoundedWriter {
 public:
  BoundedWriter(std::uint8_t* out, std::size_t capacity) : out_(out), capacity_(capacity) {}
  void put(std::uint8_t byte) {
    if (count_ < capacity_) {
      out_[count_] = byte;
    } else {
      overflow_ = true;
    }
    ++count_;
  }
  std::int32_t result() const { return overflow_ ? -1 : static_cast<std::int32_t>(count_); }

 private:
  std::uint8_t* out_;
  std::size_t capacity_;
  std::size_t count_ = 0;
  bool overflow_ = false;
};

// Gives 0 when the byte at `at` is not a run byte, which is how packRuns tells a literal from a
// run.
std::size_t runLength(const std::uint8_t* source, std::size_t at, std::size_t length) {
  std::size_t end = at;
  while (end < length && source[end] == kRunByte) ++end;
  return end - at;
}

// Splits a run into codes of at most perCode bytes each; a run of 0 writes nothing. As pairs
// (method 1) a run of 300 becomes FF FF FF 2D, for 255 and 45. As single codes with base 0x80 and
// a limit of 126 (method 2) a run of 200 becomes FE CA, for 126 and 74.
void writeRuns(BoundedWriter& out, std::size_t run, std::size_t perCode, std::uint8_t codeBase,
               bool asPair) {
  while (run > 0) {
    const std::size_t part = run < perCode ? run : perCode;
    if (asPair) {
      out.put(kEscape);
      out.put(static_cast<std::uint8_t>(part));
    } else {
      out.put(static_cast<std::uint8_t>(codeBase + part));
    }
    run -= part;
  }
}

// Fits a literal into one byte where a half is zero or the 0x10 bit is free: 0x05 becomes 0x45,
// 0x50 becomes 0x25, 0x23 becomes 0x33. Others take the escape pair, as 0x35 becomes FF 35.
// packRuns has already taken 0xFF bytes as runs.
void putMethod3Literal(BoundedWriter& out, std::uint8_t byte) {
  const unsigned high = byte >> 4;
  const unsigned low = byte & 0x0FU;
  if (byte == 0x00) {
    out.put(0x00);
  } else if (high == 0) {
    out.put(static_cast<std::uint8_t>(0x40 + byte));
  } else if (low == 0) {
    out.put(static_cast<std::uint8_t>(0x20 + high));
  } else if ((byte & 0x10U) == 0 && byte != 0xEF) {
    // The added bit keeps the code out of the ranges 0x20, 0x40 and 0x80 that the decoder tests
    // first. 0xEF is left out because it would turn into 0xFF, the escape.
    out.put(static_cast<std::uint8_t>(byte | 0x10U));
  } else {
    out.put(kEscape);
    out.put(byte);
  }
}

// When `source` holds at least as many 0x00 as 0xFF bytes, exchanges the two values in place and
// answers true: runs of 0xFF pack short, so the more common of the two is made the run byte.
bool exchangeRunBytes(std::uint16_t length, std::uint8_t* source) {
  std::size_t zeros = 0;
  std::size_t ones = 0;
  for (std::size_t i = 0; i < length; ++i) {
    zeros += source[i] == 0x00 ? 1 : 0;
    ones += source[i] == 0xFF ? 1 : 0;
  }
  // A tie is exchanged too, and so is a length of 0.
  if (zeros < ones) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (source[i] == 0x00) {
      source[i] = 0xFF;
    } else if (source[i] == 0xFF) {
      source[i] = 0x00;
    }
  }
  return true;
}

// Packs bytes already exchanged (or not) with `method`; `source` is only read.
std::int32_t packRuns(std::uint16_t length, const std::uint8_t* source, std::uint8_t* out,
                      std::uint16_t outCapacity, std::uint8_t method, bool wide) {
  BoundedWriter packed(out, outCapacity);
  if (method == 4) {
    // The total goes first because the decoder stops on it, not on the end of the payload.
    packed.put(static_cast<std::uint8_t>(length >> 8));
    packed.put(static_cast<std::uint8_t>(length & 0xFFU));
    const std::size_t group = wide ? kWideTileBytes : kNarrowTileBytes;
    std::size_t start = 0;
    // The body runs at least once, so a length of 0 still gives the total and one group of clear
    // masks, 2 + 4 = 6 bytes for narrow tiles.
    do {
      const std::size_t end = start + group < length ? start + group : length;
      for (std::size_t m = 0; m < group / 8; ++m) {
        unsigned mask = 0;
        for (std::size_t bit = 0; bit < 8; ++bit) {
          const std::size_t i = start + m * 8 + bit;
          // Positions past the end keep a clear bit, which otherwise means 0xFF; the decoder has
          // reached the total by then and does not look at them.
          if (i < end && source[i] != kRunByte) mask |= 0x80U >> bit;
        }
        packed.put(static_cast<std::uint8_t>(mask));
      }
      // The literals follow all masks of their group, since the decoder steps over the whole mask
      // before it takes the first one.
      for (std::size_t i = start; i < end; ++i) {
        if (source[i] != kRunByte) packed.put(source[i]);
      }
      start += group;
    } while (start < length);
    return packed.result();
  }

  std::size_t at = 0;
  while (at < length) {
    const std::size_t run = runLength(source, at, length);
    if (run > 0) {
      if (method == 1) writeRuns(packed, run, 255, 0, true);
      // 126 is the longest run for one code here: 127 would give 0xFF, which reads as the escape.
      if (method == 2) writeRuns(packed, run, 126, 0x80, false);
      if (method == 3) writeRuns(packed, run, 14, 0x80, false);
      at += run;
      continue;
    }
    const std::uint8_t byte = source[at++];
    if (method == 1) {
      packed.put(byte);
    } else if (method == 2) {
      // Single codes from 0x80 up mean runs in this method, so a literal such as 0xC3 goes out as
      // FF C3.
      if (byte >= 0x80) packed.put(kEscape);
      packed.put(byte);
    } else if (method == 3) {
      putMethod3Literal(packed, byte);
    }
  }
  return packed.result();
}

}  // namespace

std::int32_t SignImageCodec::rowToPage(SignPageImage& pageImage, const SignRowImage& rowImage) {
  pageImage.fill(0);
  for (int y = 0; y < kSignImageHeight; ++y) {
    // The row layout stores the bottom row first, 16 bytes a row: y = 10 is read from row 53 and
    // lands in band 1 as bit 0x04, the lowest bit of a band being its top row.
    const std::uint8_t* row = rowImage.data() + (kSignImageHeight - 1 - y) * 16;
    const auto bit = static_cast<std::uint8_t>(1U << (y % 8));
    std::uint8_t* band = pageImage.data() + (y / 8) * kSignImageWidth;
    for (int column = 0; column < kSignImageWidth / 8; ++column) {
      // Most of a signature is paper: a byte without ink is passed over whole.
      const unsigned ink = ~static_cast<unsigned>(row[column]) & 0xFFU;
      if (ink == 0) continue;
      for (int b = 0; b < 8; ++b) {
        if ((ink & (0x80U >> b)) != 0) band[column * 8 + b] |= bit;
      }
    }
  }
  return 0;
}

void SignImageCodec::tileImage(const SignPageImage& image, std::uint8_t* tiles, bool wide) {
  const LayoutShape shape = shapeOf(wide);
  const int tileWidth = kSignImageWidth / shape.across;
  const int bytesPerRow = tileWidth / 8;
  // Column by column: most columns hold no ink and are passed over whole.
  for (int band = 0; band < kSignImageHeight / 8; ++band) {
    for (int x = 0; x < kSignImageWidth; ++x) {
      const unsigned column = image[static_cast<std::size_t>(band * kSignImageWidth + x)];
      if (column == 0) continue;
      for (int b = 0; b < 8; ++b) {
        if ((column & (1U << b)) == 0) continue;
        const int y = band * 8 + b;
        // With narrow tiles, x = 37 and y = 20 fall in tile 1 * 8 + 2 = 10, at byte 4 * 2 + 0 = 8
        // of it, under bit 0x80 >> 5 = 0x04.
        const int tile = (y / kTileHeight) * shape.across + x / tileWidth;
        const int byte = (y % kTileHeight) * bytesPerRow + (x % tileWidth) / 8;
        tiles[static_cast<std::size_t>(tile) * shape.tileSize + static_cast<std::size_t>(byte)] |=
            static_cast<std::uint8_t>(0x80U >> (x % 8));
      }
    }
  }
}

std::uint16_t SignImageCodec::collectTiles(std::uint8_t* blockMap, std::uint8_t* tiles, bool wide) {
  const LayoutShape shape = shapeOf(wide);
  const int positions = shape.across * kTilesDown;
  std::size_t kept = 0;
  for (int position = 0; position < positions; ++position) {
    const std::uint8_t* tile = tiles + static_cast<std::size_t>(position) * shape.tileSize;
    bool empty = true;
    for (std::size_t i = 0; i < shape.tileSize; ++i) empty = empty && tile[i] == 0;
    if (empty) continue;
    blockMap[position / 8] |= static_cast<std::uint8_t>(0x80U >> (position % 8));
    // `kept` never passes `position`, so a move only covers tiles already looked at. With ink in
    // narrow tiles 0 and 10, the map starts 80 20, tile 10 moves to byte 32 and the result is 64;
    // bytes past that are leftovers.
    if (kept != static_cast<std::size_t>(position)) {
      std::memmove(tiles + kept * shape.tileSize, tile, shape.tileSize);
    }
    ++kept;
  }
  return static_cast<std::uint16_t>(kept * shape.tileSize);
}

std::int32_t SignImageCodec::packBytes(std::uint16_t length, std::uint8_t* source,
                                       std::uint8_t* out, std::uint16_t outCapacity,
                                       std::uint8_t method, std::uint8_t& swappedOut, bool wide) {
  // The exchange stays in `source`, so a second call on the same buffer starts from the exchanged
  // bytes and its flag describes that call alone. Pass a fresh copy for each method.
  swappedOut = exchangeRunBytes(length, source) ? 1 : 0;
  return packRuns(length, source, out, outCapacity, method, wide);
}

std::int32_t SignImageCodec::encode(std::uint8_t* frame, std::uint16_t frameCapacity,
                                    const SignPageImage& image) {
  struct Candidate {
    std::int32_t length = 0;
    bool wide = false;
    std::uint8_t method = 0;  // 0 = raw
    std::uint8_t swapped = 0;
  };
  Candidate best{};
  bool haveBest = false;
  for (int w = 0; w < 2; ++w) {
    const bool wide = w == 1;
    Layout& layout = layouts_[static_cast<std::size_t>(w)];
    // The steps below only set bits, and the object still holds the tiles and map of the last
    // call.
    layout.tiles.fill(0);
    layout.blockMap.fill(0);
    tileImage(image, layout.tiles.data(), wide);
    layout.tileByteCount = collectTiles(layout.blockMap.data(), layout.tiles.data(), wide);
    // A raw payload is sent unexchanged, so it needs this copy from before the exchange.
    std::memcpy(layout.saved.data(), layout.tiles.data(), layout.tileByteCount);
    // Every packing method starts from the same exchange, so it is made once per layout.
    const std::uint8_t swapped =
        exchangeRunBytes(layout.tileByteCount, layout.tiles.data()) ? 1 : 0;
    for (std::uint8_t method = 0; method <= 4; ++method) {
      Candidate candidate{layout.tileByteCount, wide, method, 0};
      if (method != 0) {
        candidate.length = packRuns(layout.tileByteCount, layout.tiles.data(), layout.packed.data(),
                                    static_cast<std::uint16_t>(layout.packed.size()), method, wide);
        candidate.swapped = swapped;
      }
      if (candidate.length < 0) continue;
      // Payload lengths are compared, and a tie keeps the earlier candidate: narrow before wide,
      // raw before packed. A blank picture has 0 tile bytes and goes out as a raw narrow frame.
      if (!haveBest || candidate.length < best.length) {
        best = candidate;
        haveBest = true;
      }
    }
  }

  const LayoutShape shape = shapeOf(best.wide);
  Layout& layout = layouts_[best.wide ? 1 : 0];
  const std::uint8_t* payload = layout.saved.data();
  // `packed` holds whatever method was tried last on this layout, so the winner has to be packed
  // again.
  if (best.method != 0) {
    // The layout's tiles still hold the exchanged bytes the best method was tried on.
    packRuns(layout.tileByteCount, layout.tiles.data(), layout.packed.data(),
             static_cast<std::uint16_t>(layout.packed.size()), best.method, best.wide);
    payload = layout.packed.data();
  }
  const auto payloadLength = static_cast<std::size_t>(best.length);
  // L leaves out its own two bytes and the check byte, hence the 3 added below. A blank narrow
  // frame has L = 0 + 9 - 2 = 7 and takes 10 bytes; 1024 raw bytes give 1031 and 1034.
  const std::size_t l = payloadLength + shape.payloadOffset - 2;
  if (l + 3 > frameCapacity) return 0;

  frame[0] = static_cast<std::uint8_t>(l >> 8);
  frame[1] = static_cast<std::uint8_t>(l & 0xFFU);
  std::uint8_t flags = best.wide ? kWideTiles : 0;
  if (best.method != 0) {
    // Method 3 on exchanged narrow tiles gives 0x80 + 0x30 + 0x04 = 0xB4. The half-height flag is
    // never set here, since tiles are cut at full height.
    flags = static_cast<std::uint8_t>(flags | kPacked | (best.method << kMethodShift));
    if (best.swapped != 0) flags |= kSwapped;
  }
  frame[2] = flags;
  std::memcpy(frame + 3, layout.blockMap.data(), shape.mapBytes);
  frame[shape.payloadOffset - 2] = static_cast<std::uint8_t>(layout.tileByteCount >> 8);
  frame[shape.payloadOffset - 1] = static_cast<std::uint8_t>(layout.tileByteCount & 0xFFU);
  std::memcpy(frame + shape.payloadOffset, payload, payloadLength);
  // Comes last because it covers the flags, map, count and payload written above.
  frame[2 + l] = xorCheck(frame + 2, static_cast<std::int32_t>(l));
  return static_cast<std::int32_t>(l + 3);
}

}  // namespace orveka
