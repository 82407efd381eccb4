/*
 * Builds the pad's frames and reads them back from a byte stream. encodeFrame puts frameHeader and
 * frameTrailer around a payload, while pen frames have a fixed form without a length.
 * FrameAssembler::push walks states 0 to 4 (STX, pen code or high length byte, low length byte,
 * counted bytes, check byte) and gathers in runningXor_ what follows STX. No state leads back to
 * 0, so one assembler serves one frame.
 */
#include "link/frame_codec.h"

#include "base/pad_codes.h"

#include <cstring>

namespace orveka {

std::uint8_t xorSum(const std::uint8_t* bytes, std::uint16_t count) {
  std::uint8_t sum = 0;
  for (std::uint16_t i = 0; i < count; ++i) sum ^= bytes[i];
  return sum;
}

std::array<std::uint8_t, 3> frameHeader(std::uint16_t count) {
  // ETX is counted too, so three payload bytes give length 4. A count of 0xFFFF would wrap to 0,
  // which encodeFrame's limit of 0xFFFE rules out.
  const auto length = static_cast<std::uint16_t>(count + 1);
  return {code::kStx, static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length & 0xFF)};
}

std::array<std::uint8_t, 2> frameTrailer(const std::uint8_t* payload, std::uint16_t count) {
  const auto header = frameHeader(count);
  const std::uint8_t check = xorSum(payload, count) ^ xorSum(header.data() + 1, 2) ^ code::kEtx;
  return {code::kEtx, check};
}

std::size_t encodeFrame(std::span<const std::uint8_t> payload, std::span<std::uint8_t> out) {
  if (payload.size() > 0xFFFE || out.size() < payload.size() + 5) return 0;
  const auto count = static_cast<std::uint16_t>(payload.size());
  const auto header = frameHeader(count);
  const auto trailer = frameTrailer(payload.data(), count);
  std::memcpy(out.data(), header.data(), 3);
  if (count != 0) std::memcpy(out.data() + 3, payload.data(), count);
  std::memcpy(out.data() + 3 + count, trailer.data(), 2);
  return payload.size() + 5;
}

std::array<std::uint8_t, 6> encodePenFrame(std::uint8_t penCode, std::uint8_t x, std::uint8_t y) {
  return {code::kStx, penCode,    x,
          y,          code::kEtx, static_cast<std::uint8_t>(penCode ^ x ^ y ^ code::kEtx)};
}

bool FrameAssembler::push(std::uint8_t byte) {
  if (index_ < capacity_) {
    buffer_[index_++] = byte;
  } else {
    error_ = true;
  }
  switch (state_) {
    case 0:
      if (byte != code::kStx) {
        index_ = 0;  // noise before STX is dropped
      } else {
        state_ = 1;
      }
      return false;
    case 1:
      runningXor_ = byte;
      if (isPenCode(byte)) {
        remaining_ = 3;
        state_ = 3;
      } else {
        state_ = 2;  // length, high byte
      }
      return false;
    case 2: {
      // runningXor_ holds nothing but the high byte at this point, so it doubles as the upper half
      // of the length.
      const std::uint32_t length = (static_cast<std::uint32_t>(runningXor_) << 8) | byte;
      runningXor_ ^= byte;
      // A length below 2 has no room for a payload byte and ETX. The frame is still read to its
      // end and only then reported as bad.
      if (length < 2) error_ = true;
      if (length == 0) {
        state_ = 4;
      } else {
        remaining_ = length;
        state_ = 3;
      }
      return false;
    }
    case 3:
      runningXor_ ^= byte;
      if (--remaining_ == 0) {
        if (byte != code::kEtx) error_ = true;
        state_ = 4;
      }
      return false;
    default:
      result_ = (byte != runningXor_ || error_) ? LinkStatus::BadFrame : LinkStatus::Ok;
      return true;
  }
}

std::size_t FrameAssembler::bytesStillNeeded() const {
  switch (state_) {
    case 0:
      return 4;  // STX, two length bytes of 0, the check byte
    case 1:
      return 3;
    case 2:
      return 2;
    case 3:
      return remaining_ + 1;
    default:
      return 1;
  }
}

std::size_t FrameAssembler::wellFormedBytesStillNeeded() const {
  switch (state_) {
    case 0:
      return 6;  // a pen frame, or a normal frame of one payload byte
    case 1:
      return 5;
    case 2:
      // Low length byte, one payload byte, ETX and the check byte.
      return 4;
    default:
      return bytesStillNeeded();
  }
}

std::span<const std::uint8_t> FrameAssembler::payload() const {
  // An Ok result means no byte went past the buffer, so index_ counts the whole frame: 8 stored
  // bytes give a payload of 3.
  if (result_ != LinkStatus::Ok) return {};
  if (isPenCode(buffer_[1])) return {buffer_ + 1, 3};
  // STX and two length bytes before, ETX and the check byte after.
  return {buffer_ + 3, index_ - 5};
}

}  // namespace orveka
