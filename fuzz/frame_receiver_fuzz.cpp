// The byte stream from the pad, as the frame receiver assembles it: any bytes, in any order, must
// give frames that hold what their length and check byte say, never a store past the buffer, and
// a good frame must be exactly what the encoder makes of its payload.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/pad_codes.h"
#include "link/frame_codec.h"

namespace {

using namespace orveka;

// The first input byte picks the buffer: the link's own 2048 bytes, or a small one that long
// frames overflow.
std::size_t capacityFor(std::uint8_t pick) {
  return (pick & 1) != 0 ? 2048 : 8 + pick % 64;
}

void checkGoodFrame(const std::uint8_t* frame, std::size_t size) {
  if (frame[0] != code::kStx) __builtin_trap();
  if (isPenCode(frame[1])) {
    if (size != 6 || frame[4] != code::kEtx) __builtin_trap();
    if ((frame[1] ^ frame[2] ^ frame[3] ^ frame[4]) != frame[5]) __builtin_trap();
    return;
  }
  const std::size_t length = (std::size_t{frame[1]} << 8) | frame[2];
  if (length < 2 || size != length + 4 || frame[size - 2] != code::kEtx) __builtin_trap();
  std::vector<std::uint8_t> again(size);
  const std::size_t made = encodeFrame({frame + 3, length - 1}, again);
  if (made != size || std::memcmp(again.data(), frame, size) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t capacity = capacityFor(data[0]);
  // Exactly the capacity, so that ASan sees any store past it.
  std::vector<std::uint8_t> buffer(capacity);
  FrameAssembler assembler(buffer.data(), buffer.size());
  for (std::size_t i = 1; i < size; ++i) {
    if (assembler.stored() > capacity) __builtin_trap();
    if (!assembler.push(data[i])) continue;
    if (assembler.result() == LinkStatus::Ok) checkGoodFrame(buffer.data(), assembler.stored());
    assembler = FrameAssembler(buffer.data(), buffer.size());
  }
  return 0;
}
