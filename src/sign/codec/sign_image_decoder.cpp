#include <cstring>

#include "sign/codec/sign_image_codec.h"

namespace orveka {

using namespace sign_frame;

namespace {

// Appends to a bounded output; any byte that does not fit marks the whole unpacking as failed.
class BoundedOutput {
 public:
  BoundedOutput(std::uint8_t* out, std::uint16_t capacity) : out_(out), capacity_(capacity) {}

  void put(std::uint8_t byte) {
    if (count_ >= capacity_) {
      overflow_ = true;
      return;
    }
    out_[count_++] = byte;
  }
  void repeat(std::uint8_t byte, unsigned times) {
    if (times == 0) return;  // nothing to write, and the area may be empty (null)
    if (times > capacity_ - count_) {
      overflow_ = true;
      return;
    }
    std::memset(out_ + count_, byte, times);
    count_ += times;
  }
  std::size_t count() const { return count_; }
  bool overflowed() const { return overflow_; }

 private:
  std::uint8_t* out_;
  std::size_t capacity_;
  std::size_t count_ = 0;
  bool overflow_ = false;
};

constexpr std::uint8_t kEscape = 0xFF;  // the next byte is taken as it is (or a run count)

// Methods 1 to 3 share the escape pair 0xFF d; they differ in what a single code stands for.
bool unpackCodes(const std::uint8_t* payload, std::size_t length, std::uint8_t method,
                 BoundedOutput& out) {
  std::size_t at = 0;
  while (at < length && !out.overflowed()) {
    const std::uint8_t c = payload[at++];
    if (c == kEscape) {
      if (at >= length) return false;  // an escape with nothing after it
      const std::uint8_t d = payload[at++];
      if (method == 1) {
        out.repeat(0xFF, d);
      } else {
        out.put(d);
      }
      continue;
    }
    if (method == 1) {
      out.put(c);
    } else if (method == 2) {
      if (c >= 0x80) {
        out.repeat(0xFF, c & 0x7FU);
      } else {
        out.put(c);
      }
    } else if (c >= 0x80 && c <= 0x8F) {
      out.repeat(0xFF, c & 0x0FU);
    } else if (c >= 0x40 && c <= 0x4F) {
      out.put(static_cast<std::uint8_t>(c & 0x0FU));
    } else if (c >= 0x20 && c <= 0x2F) {
      out.put(static_cast<std::uint8_t>((c & 0x0FU) << 4));
    } else if ((c & 0x10U) != 0) {
      out.put(static_cast<std::uint8_t>(c & ~0x10U));
    } else {
      out.put(c);
    }
  }
  return !out.overflowed();
}

// Method 4: a 2-byte total, then per tile a mask (one bit per byte, set = a literal follows,
// clear = 0xFF) and its literals; ends as soon as the total is reached.
bool unpackMasks(const std::uint8_t* payload, std::size_t length, bool wide, bool halfHeight,
                 BoundedOutput& out) {
  if (length < 2) return false;
  const std::size_t total = (std::size_t{payload[0]} << 8) | payload[1];
  const std::size_t tileBytes = (wide ? kWideTileBytes : kNarrowTileBytes) / (halfHeight ? 2 : 1);
  const std::size_t maskBytes = tileBytes / 8;
  std::size_t at = 2;
  while (out.count() < total) {
    if (at + maskBytes > length) return false;
    const std::uint8_t* mask = payload + at;
    at += maskBytes;
    for (std::size_t i = 0; i < tileBytes && out.count() < total; ++i) {
      if ((mask[i / 8] & (0x80U >> (i % 8))) != 0) {
        if (at >= length) return false;
        out.put(payload[at++]);
      } else {
        out.put(0xFF);
      }
      if (out.overflowed()) return false;
    }
  }
  return true;
}

}  // namespace

std::uint8_t SignImageCodec::xorCheck(const std::uint8_t* bytes, std::int32_t count) {
  std::uint8_t check = 0;
  for (std::int32_t i = 0; i < count; ++i) check ^= bytes[i];
  return check;
}

std::int32_t SignImageCodec::unpackBytes(const std::uint8_t* payload, std::int32_t payloadLength,
                                         std::uint8_t* out, std::uint16_t outCapacity,
                                         std::uint8_t method, bool wide, bool halfHeight,
                                         bool swapped) {
  if (payloadLength < 0) return kUnpackRejected;
  const auto length = static_cast<std::size_t>(payloadLength);
  BoundedOutput output(out, outCapacity);
  bool ok = true;
  if (method >= 1 && method <= 3) {
    ok = unpackCodes(payload, length, method, output);
  } else if (method == 4) {
    ok = unpackMasks(payload, length, wide, halfHeight, output);
  } else {
    return 0;  // no such method: nothing is produced and the picture stays blank
  }
  if (!ok) return kUnpackRejected;
  if (swapped) {
    for (std::size_t i = 0; i < output.count(); ++i) {
      if (out[i] == 0x00) {
        out[i] = 0xFF;
      } else if (out[i] == 0xFF) {
        out[i] = 0x00;
      }
    }
  }
  return static_cast<std::int32_t>(output.count());
}

void SignImageCodec::placeTiles(const std::uint8_t* blockMap, const std::uint8_t* tileBytes,
                                SignPageImage& image, bool halfHeight, bool wide) {
  const int across = wide ? kWideTilesAcross : kNarrowTilesAcross;
  const int positions = across * kTilesDown;
  const int bytesPerRow = wide ? 4 : 2;
  const int rows = halfHeight ? kTileHeight / 2 : kTileHeight;
  const std::size_t tileSize = static_cast<std::size_t>(bytesPerRow * rows);
  const int tileWidth = bytesPerRow * 8;
  std::size_t index = 0;
  for (int position = 0; position < positions; ++position) {
    if ((blockMap[position / 8] & (0x80U >> (position % 8))) == 0) continue;
    const std::uint8_t* tile = tileBytes + index * tileSize;
    ++index;
    const int left = (position % across) * tileWidth;
    const int top = (position / across) * kTileHeight;
    for (int r = 0; r < rows; ++r) {
      // A half-height tile row covers two pixel rows, always within one 8-row band.
      const int y = halfHeight ? top + 2 * r : top + r;
      const auto bits = static_cast<std::uint8_t>((halfHeight ? 3U : 1U) << (y % 8));
      std::uint8_t* band =
          image.data() + static_cast<std::size_t>((y / 8) * kSignImageWidth + left);
      for (int j = 0; j < bytesPerRow; ++j) {
        const unsigned byte = tile[r * bytesPerRow + j];
        if (byte == 0) continue;  // no ink in these eight pixels
        for (int b = 0; b < 8; ++b) {
          if ((byte & (0x80U >> b)) != 0) band[8 * j + b] |= bits;
        }
      }
    }
  }
}

std::int32_t SignImageCodec::decode(const std::uint8_t* frame, std::int32_t frameLength,
                                    SignPageImage& image) {
  workArea_.fill(0);
  if (frameLength < 3) return 0;
  const std::int32_t l = (frame[0] << 8) | frame[1];
  if (l + 3 > frameLength) return 0;
  if (xorCheck(frame + 2, l) != frame[2 + l]) return 0;

  const std::uint8_t flags = frame[2];
  const bool wide = (flags & kWideTiles) != 0;
  const auto payloadOffset =
      static_cast<std::int32_t>(wide ? kWidePayloadOffset : kNarrowPayloadOffset);
  // A frame too short for its own header would have its fields read from the check byte on.
  if (2 + l < payloadOffset) return 0;
  const std::uint8_t* blockMap = frame + 3;
  const std::uint8_t* countField = frame + payloadOffset - 2;
  const std::int32_t tileByteCount = (countField[0] << 8) | countField[1];
  const std::uint8_t* payload = frame + payloadOffset;
  const std::int32_t payloadLength = 2 + l - payloadOffset;
  const bool halfHeight = (flags & kHalfHeight) != 0;

  if ((flags & kPacked) == 0) {
    if (tileByteCount > payloadLength ||
        tileByteCount > static_cast<std::int32_t>(kWorkAreaBytes)) {
      return 0;
    }
    std::memcpy(workArea_.data(), payload, static_cast<std::size_t>(tileByteCount));
  } else {
    const auto method = static_cast<std::uint8_t>((flags & kMethodMask) >> kMethodShift);
    const std::int32_t produced =
        unpackBytes(payload, payloadLength, workArea_.data(), kWorkAreaBytes, method, wide,
                    halfHeight, (flags & kSwapped) != 0);
    if (produced == kUnpackRejected) return 0;
  }
  placeTiles(blockMap, workArea_.data(), image, halfHeight, wide);
  return static_cast<std::int32_t>(kSignImageBytes);
}

}  // namespace orveka
