#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/pad_codes.h"
#include "link/link_status.h"

namespace orveka {

using code::isPenCode;

// 8-bit XOR of `count` bytes; 0 for an empty run.
std::uint8_t xorSum(const std::uint8_t* bytes, std::uint16_t count);

// STX and the big-endian length (payload + ETX) of a frame carrying `count` payload bytes.
std::array<std::uint8_t, 3> frameHeader(std::uint16_t count);
// ETX and the check byte: XOR of the two length bytes, the payload and ETX.
std::array<std::uint8_t, 2> frameTrailer(const std::uint8_t* payload, std::uint16_t count);

// A whole frame into `out` (payload + 5 bytes); returns its size, 0 when `out` is too small.
std::size_t encodeFrame(std::span<const std::uint8_t> payload, std::span<std::uint8_t> out);
// A pen frame: STX, pen code, the two coordinate bytes, ETX, check byte.
std::array<std::uint8_t, 6> encodePenFrame(std::uint8_t penCode, std::uint8_t x, std::uint8_t y);

// Assembles one frame from a byte stream into a caller's buffer, byte by byte. A frame longer
// than the buffer is read to its end (so the line stays in step) and reported as BadFrame.
class FrameAssembler {
 public:
  FrameAssembler(std::uint8_t* buffer, std::size_t capacity)
      : buffer_(buffer), capacity_(capacity) {}

  // Takes one byte; true once the frame's check byte has been taken.
  bool push(std::uint8_t byte);
  // Ok or BadFrame; meaningful once push has returned true.
  LinkStatus result() const { return result_; }
  // The fewest bytes that can still complete the frame (a frame of length 0 is the shortest
  // there is): never more than the frame needs, so a wait for them never holds a frame back.
  std::size_t bytesStillNeeded() const;
  // The same for a well-formed frame (six bytes at least): more than a malformed short frame
  // needs, which a wait for them holds back until its time-out.
  std::size_t wellFormedBytesStillNeeded() const;
  // Bytes stored in the buffer (at most its capacity).
  std::size_t stored() const { return index_; }
  // A frame has begun (its STX was taken) and, as far as its length is known, fits the buffer.
  bool frameUnderWayFits() const { return state_ != 0 && index_ + bytesStillNeeded() <= capacity_; }
  // The payload of a complete, correct frame, code first: after the length field of a normal
  // frame, after STX of a pen frame (its code and two coordinate bytes). Empty otherwise.
  std::span<const std::uint8_t> payload() const;

 private:
  std::uint8_t* buffer_;
  std::size_t capacity_;
  std::size_t index_ = 0;
  int state_ = 0;
  bool error_ = false;
  std::uint8_t runningXor_ = 0;
  std::uint32_t remaining_ = 0;
  LinkStatus result_ = LinkStatus::BadFrame;
};

}  // namespace orveka
