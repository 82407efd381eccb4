/*
 * The tests encode payloads into frames and feed byte streams to FrameAssembler one byte at a
 * time, as a serial line would deliver them. push returns true once a frame has ended, good or
 * bad; only then are result and stored looked at. The helpers frameOf and assemble wrap the two
 * directions, so most cases are just a stream with its expected status and stored size.
 */
#include "link/frame_codec.h"

#include <gtest/gtest.h>

#include <vector>

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes frameOf(const Bytes& payload) {
  // A frame adds five bytes to its payload: start, two length bytes, end marker and check byte.
  // The buffer is then cut to the size encodeFrame reports.
  Bytes out(payload.size() + 5);
  out.resize(encodeFrame(payload, out));
  return out;
}

struct Assembled {
  bool complete;
  LinkStatus status;
  Bytes stored;
};

// Feeding stops at the first completed frame and later bytes are ignored. A stream that runs out
// first gives complete = false with Timeout as a filler status.
Assembled assemble(const Bytes& stream, std::size_t capacity = 2048) {
  Bytes buffer(capacity);
  FrameAssembler assembler(buffer.data(), buffer.size());
  for (const std::uint8_t b : stream) {
    if (assembler.push(b)) {
      buffer.resize(assembler.stored());
      return {true, assembler.result(), buffer};
    }
  }
  return {false, LinkStatus::Timeout, {}};
}

TEST(FrameCodec, AckPayloadIsFramedAsOnTheWire) {
  // The length 2 counts the payload byte and the end marker. The check byte covers length through
  // end marker but not the start byte: 00 ^ 02 ^ 06 ^ 03 = 07.
  EXPECT_EQ(frameOf({0x06}), (Bytes{0x02, 0x00, 0x02, 0x06, 0x03, 0x07}));
}

TEST(FrameCodec, DeviceCheckFrame) {
  const std::uint8_t check = 0x00 ^ 0x04 ^ 0xA0 ^ 0x39 ^ 0x39 ^ 0x03;
  EXPECT_EQ(frameOf({0xA0, '9', '9'}), (Bytes{0x02, 0x00, 0x04, 0xA0, 0x39, 0x39, 0x03, check}));
}

TEST(FrameCodec, XorSumOfEmptyRunIsZero) {
  const std::uint8_t bytes[] = {0x12, 0x34};
  EXPECT_EQ(xorSum(bytes, 0), 0);
  EXPECT_EQ(xorSum(bytes, 2), 0x12 ^ 0x34);
}

TEST(FrameAssembler, CasesFromTheByteStream) {
  // A pen frame has no length field. Its code byte tells the assembler to expect six bytes in all,
  // and the check runs from that code to the end marker: B1 ^ 10 ^ 20 ^ 03 = 82.
  const std::uint8_t penCheck = 0xB1 ^ 0x10 ^ 0x20 ^ 0x03;
  Bytes ack = frameOf({0x06});
  Bytes noisy = {0x00, 0xFF, 0x03, 0x55};
  noisy.insert(noisy.end(), ack.begin(), ack.end());
  Bytes wrongEtx = {0x02, 0x00, 0x02, 0x06, 0x04};
  wrongEtx.push_back(0x00 ^ 0x02 ^ 0x06 ^ 0x04);  // the check byte matches, the end marker does not
  const auto altPenFrame = encodePenFrame(0xB7, 1, 2);
  const Bytes altPen(altPenFrame.begin(), altPenFrame.end());
  Bytes badCheck = ack;
  badCheck.back() ^= 0x01;

  // Noise is not stored, so the noisy acknowledgement still counts 6 bytes. Lengths 0 and 1 leave
  // no room for a payload and are bad although their check bytes match; they still complete, after
  // 4 and 5 bytes, so the assembler does not hang waiting for more.
  struct Case {
    const char* name;
    Bytes stream;
    LinkStatus status;
    std::size_t stored;
  } cases[] = {
      {"ack", ack, LinkStatus::Ok, 6},
      {"pen frame", {0x02, 0xB1, 0x10, 0x20, 0x03, penCheck}, LinkStatus::Ok, 6},
      {"alternate pen code", altPen, LinkStatus::Ok, 6},
      {"noise before STX", noisy, LinkStatus::Ok, 6},
      {"wrong check byte", badCheck, LinkStatus::BadFrame, 6},
      {"last counted byte not ETX", wrongEtx, LinkStatus::BadFrame, 6},
      {"length 0", {0x02, 0x00, 0x00, 0x00}, LinkStatus::BadFrame, 4},
      {"length 1", {0x02, 0x00, 0x01, 0x03, 0x02}, LinkStatus::BadFrame, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Assembled got = assemble(c.stream);
    ASSERT_TRUE(got.complete);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.stored.size(), c.stored);
  }
}

TEST(FrameAssembler, OversizeFrameIsReadToItsEndThenTheNextFrameIsGood) {
  const Bytes big = frameOf(Bytes(2095, 0x41));  // 2100 bytes on the wire
  ASSERT_EQ(big.size(), 2100u);
  Bytes buffer(2048);
  FrameAssembler first(buffer.data(), buffer.size());
  std::size_t used = 0;
  while (used < big.size() && !first.push(big[used])) ++used;
  EXPECT_EQ(used, big.size() - 1);  // the check byte completed it, not the full buffer
  EXPECT_EQ(first.result(), LinkStatus::BadFrame);
  // Storing stops at the buffer's 2048 bytes while the remaining 52 are still counted, which is
  // how the true end of the frame is found without writing past the buffer.
  EXPECT_EQ(first.stored(), 2048u);

  const Assembled next = assemble(frameOf({0x06}));
  EXPECT_EQ(next.status, LinkStatus::Ok);
}

}  // namespace
}  // namespace orveka
