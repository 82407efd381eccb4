/*
 * Encodes payloads and pen codes with the link codec, then damages payload frames on request, so
 * faults start from the codec's own output.
 */
#include "sim/wire_frame.h"

#include "link/frame_codec.h"

namespace orveka::sim {

Bytes wireFrame(const Bytes& payload, const FrameFaults& faults) {
  Bytes body = payload;
  if (faults.oversize && body.size() < kOversizePayload) body.resize(kOversizePayload, ' ');
  Bytes frame(body.size() + 5);
  frame.resize(encodeFrame(body, frame));
  // An encoded size of zero ends here, since back() needs a byte.
  if (frame.empty()) return frame;
  if (faults.lengthDelta != 0) {
    // The length lies but the check byte agrees with it, so only the length is wrong.
    const auto claimed =
        static_cast<std::uint16_t>(static_cast<int>(body.size()) + 1 + faults.lengthDelta);
    frame[1] = static_cast<std::uint8_t>(claimed >> 8);
    frame[2] = static_cast<std::uint8_t>(claimed & 0xFF);
    // The sum skips the first byte and the check byte: a 10-byte frame covers indexes 1 to 8.
    frame.back() = static_cast<std::uint8_t>(
        xorSum(frame.data() + 1, static_cast<std::uint16_t>(frame.size() - 2)));
  }
  // Must follow the length fault, whose recomputed check would erase this flip.
  if (faults.badCheck) frame.back() ^= 0x01;
  if (faults.truncated) frame.resize(frame.size() / 2);
  // Goes last because earlier steps index from the frame's true start.
  if (faults.noiseBeforeStx) {
    static constexpr std::uint8_t kNoise[] = {0x00, 0xFF, 0x03, 0x55, 0x1B, 0x06};
    frame.insert(frame.begin(), std::begin(kNoise), std::end(kNoise));
  }
  return frame;
}

Bytes wirePenFrame(std::uint8_t penCode, std::uint8_t x, std::uint8_t y) {
  const auto frame = encodePenFrame(penCode, x, y);
  return {frame.begin(), frame.end()};
}

}  // namespace orveka::sim
