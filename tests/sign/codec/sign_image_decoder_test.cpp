/*
 * Checks the decoding of sign pictures at two levels: whole frames through SignImageCodec::decode,
 * and packed payloads alone through unpackBytes. Frames are written out as literal bytes or built
 * by frameOf, whose computed length and check byte let a test spoil one field while the rest stays
 * valid. An accepted frame yields 1024, the byte size of a 128 x 64 one-bit page; a rejected one
 * yields 0 and a blank picture. The last test carries both outcomes on into the BMP writer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/codec/sign_image_codec.h"
#include "support/pty_pair.h"
#include "support/sign_pictures.h"

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::setInk;

Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A frame around `payload`, with L and the check byte computed.
Bytes frameOf(std::uint8_t flags, const Bytes& blockMap, std::uint16_t tileByteCount,
              const Bytes& payload) {
  // The block map must match flag 0x02: 4 bytes for the 32 positions of 16 x 16 tiles, 2 bytes for
  // the 16 positions of wide 32 x 16 tiles.
  Bytes body = concat(concat({flags}, blockMap), {static_cast<std::uint8_t>(tileByteCount >> 8),
                                                  static_cast<std::uint8_t>(tileByteCount & 0xFF)});
  body = concat(body, payload);
  // L counts the body alone, without its own two bytes and the check byte, so a frame is L + 3
  // bytes long: 7 + 3 = 10 for a narrow frame with no payload.
  const auto l = static_cast<std::uint16_t>(body.size());
  Bytes frame =
      concat({static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l & 0xFF)}, body);
  frame.push_back(SignImageCodec::xorCheck(body.data(), static_cast<std::int32_t>(body.size())));
  return frame;
}

struct Decoded {
  std::int32_t result;
  SignPageImage image;
};

// A negative `available` stands for the whole frame; a count below the frame's size plays a frame
// cut short.
Decoded decodeOf(const Bytes& frame, std::int32_t available = -1) {
  SignImageCodec codec;
  Decoded out{0, {}};
  out.result = codec.decode(
      frame.data(), available < 0 ? static_cast<std::int32_t>(frame.size()) : available, out.image);
  return out;
}

const Bytes kNarrowNone = {0, 0, 0, 0};
// Map bits count from the highest bit of the first byte, so 0x80 selects position 0, the top-left
// tile.
const Bytes kNarrowFirst = {0x80, 0, 0, 0};

TEST(SignImageDecoder, FramesOfTheWireFormat) {
  const Bytes blank = {0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(decodeOf(blank).result, 1024);
  EXPECT_EQ(decodeOf(blank).image, SignPageImage{});

  Bytes badCheck = blank;
  badCheck[9] = 0x01;
  EXPECT_EQ(decodeOf(badCheck).result, 0);
  EXPECT_EQ(decodeOf(blank, 9).result, 0);  // L + 3 one more than what is there

  Bytes onePixel(32, 0);
  onePixel[0] = 0x80;
  SignPageImage topLeft{};
  setInk(topLeft, 0, 0);
  Decoded got = decodeOf(frameOf(0x00, kNarrowFirst, 32, onePixel));
  EXPECT_EQ(got.result, 1024);
  EXPECT_EQ(got.image, topLeft);

  // Flag 0x01 halves the tile to 8 stored rows (16 bytes), each drawn twice, so the one bit inks y
  // = 0 and y = 1.
  onePixel.resize(16);
  setInk(topLeft, 0, 1);
  got = decodeOf(frameOf(0x01, kNarrowFirst, 16, onePixel));
  EXPECT_EQ(got.image, topLeft);

  // Wide tiles: the last position is the bottom-right 32 x 16 tile.
  got = decodeOf(frameOf(0x02, {0x00, 0x01}, 64, Bytes(64, 0xFF)));
  ASSERT_EQ(got.result, 1024);
  for (int y = 0; y < kSignImageHeight; ++y) {
    for (int x = 0; x < kSignImageWidth; ++x) {
      ASSERT_EQ(test::hasInk(got.image, x, y), x >= 96 && y >= 48) << x << "," << y;
    }
  }

  // Tiles follow the block map in position order; a half-height wide tile covers 16 rows.
  Bytes two(32 + 32, 0);
  two[0] = 0x80;   // tile at position 1, row 0
  two[63] = 0x01;  // tile at position 6, row 7, last byte
  // 0x42 sets bits 1 and 6. With four wide tiles across, position 1 starts at (32, 0) and position
  // 6 at (64, 16). Byte 63 is byte 31 of the second tile, the right end of its stored row 7.
  got = decodeOf(frameOf(0x03, {0x42, 0x00}, 64, two));
  SignPageImage expected{};
  setInk(expected, 32, 0);
  setInk(expected, 32, 1);
  setInk(expected, 95, 16 + 14);
  setInk(expected, 95, 16 + 15);
  EXPECT_EQ(got.image, expected);

  // A packed frame with method 5 is accepted and draws nothing.
  got = decodeOf(frameOf(0xD0, kNarrowFirst, 32, {0x12, 0x34}));
  EXPECT_EQ(got.result, 1024);
  EXPECT_EQ(got.image, SignPageImage{});
}

TEST(SignImageDecoder, PackedFramesWithSwappedBytes) {
  // One ink pixel at (0, 0): tile bytes 0x80 then 31 zeros, exchanged into 0x80 and 31 x 0xFF.
  const Bytes payloads[] = {{0x80, 0xFF, 0x1F},
                            {0xFF, 0x80, 0x9F},
                            {0xFF, 0x80, 0x8F, 0x8F, 0x81},
                            {0x00, 0x20, 0x80, 0x00, 0x00, 0x00, 0x80}};
  SignPageImage topLeft{};
  setInk(topLeft, 0, 0);
  // The 31 fill bytes become 0xFF 0x1F, then 0x80 + 31 = 0x9F, then runs of 15 + 15 + 1, then 31
  // clear mask bits. Methods 2 and 3 escape the literal 0x80 with 0xFF because it would read as a
  // run of length 0.
  for (std::uint8_t method = 1; method <= 4; ++method) {
    SCOPED_TRACE(static_cast<int>(method));
    // 0x80 marks the payload as packed, 0x04 says that 0x00 and 0xFF were exchanged, and the
    // method number sits in bits 4 to 6.
    const auto flags = static_cast<std::uint8_t>(0x84 | (method << 4));
    const Decoded got = decodeOf(frameOf(flags, kNarrowFirst, 32, payloads[method - 1]));
    EXPECT_EQ(got.result, 1024);
    EXPECT_EQ(got.image, topLeft);
  }
}

struct UnpackCase {
  const char* name;
  std::uint8_t method;
  bool wide, halfHeight, swapped;
  Bytes payload;
  std::int32_t result;  // kUnpackRejected or the count
  Bytes produced;       // when accepted
};

Bytes runOf(std::size_t count, std::uint8_t byte = 0xFF) {
  return Bytes(count, byte);
}

TEST(SignImageDecoder, UnpackBytes) {
  const std::int32_t rejected = SignImageCodec::kUnpackRejected;
  // Method 3 adds nibble codes to the runs and escapes of method 2: 0x2A gives 0xA0, 0x4A gives
  // 0x0A and 0x3A gives 0x2A. Method 4 starts with a two-byte total; then each tile has a mask
  // with one bit per byte, where a set bit takes the next literal and a clear bit gives 0xFF.
  const UnpackCase cases[] = {
      {"m1 empty run", 1, false, false, false, {0xFF, 0x00}, 0, {}},
      {"m1 literal and run",
       1,
       false,
       false,
       false,
       {0x41, 0xFF, 0x03},
       4,
       {0x41, 0xFF, 0xFF, 0xFF}},
      {"m2 codes",
       2,
       false,
       false,
       false,
       {0x7F, 0x80, 0x83, 0xFF, 0xFE},
       5,
       {0x7F, 0xFF, 0xFF, 0xFF, 0xFE}},
      {"m3 codes",
       3,
       false,
       false,
       false,
       {0x2A, 0x4A, 0x3A, 0x6A, 0x80, 0xFF, 0xEF},
       5,
       {0xA0, 0x0A, 0x2A, 0x6A, 0xEF}},
      {"m3 run", 3, false, false, false, {0x8E}, 14, runOf(14)},
      {"m4 narrow",
       4,
       false,
       false,
       false,
       {0x00, 0x20, 0x80, 0x00, 0x00, 0x00, 0x55},
       32,
       concat({0x55}, runOf(31))},
      {"m4 swapped",
       4,
       false,
       false,
       true,
       {0x00, 0x20, 0x80, 0x00, 0x00, 0x00, 0x55},
       32,
       concat({0x55}, runOf(31, 0x00))},
      {"m4 half-height narrow groups of 16",
       4,
       false,
       true,
       false,
       {0x00, 0x12, 0x00, 0x01, 0x33, 0x80, 0x00, 0x44},
       18,
       concat(concat(runOf(15), {0x33}), {0x44, 0xFF})},
      {"m4 ends inside a group",
       4,
       true,
       false,
       false,
       {0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0},
       3,
       runOf(3)},
      {"method 0", 0, false, false, false, {0x12}, 0, {}},
      {"method 7", 7, false, false, true, {0x12}, 0, {}},
      // What a frame may ask for but must not get:
      {"m1 escape last", 1, false, false, false, {0x41, 0xFF}, rejected, {}},
      {"m2 escape last", 2, false, false, false, {0xFF}, rejected, {}},
      {"m3 escape last", 3, false, false, false, {0x00, 0xFF}, rejected, {}},
      {"m1 runs past the work area",
       1,
       false,
       false,
       false,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       rejected,
       {}},
      {"m4 total past the work area",
       4,
       false,
       false,
       false,
       concat({0x08, 0x01}, runOf(400, 0)),
       rejected,
       {}},
      {"m4 literal past the payload",
       4,
       false,
       false,
       false,
       {0x00, 0x20, 0xC0, 0x00, 0x00, 0x00, 0x55},
       rejected,
       {}},
      {"m4 masks past the payload", 4, false, false, false, {0x00, 0x40, 0, 0, 0, 0}, rejected, {}},
      {"m4 no total", 4, false, false, false, {0x00}, rejected, {}},
  };
  for (const UnpackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact-size buffers so that AddressSanitizer sees any stray read or write.
    std::vector<std::uint8_t> payload(c.payload);
    std::vector<std::uint8_t> out(1024);
    const std::int32_t got =
        SignImageCodec::unpackBytes(payload.data(), static_cast<std::int32_t>(payload.size()),
                                    out.data(), 1024, c.method, c.wide, c.halfHeight, c.swapped);
    ASSERT_EQ(got, c.result);
    // A count of 0 is still acceptance: an empty run or an unknown method produces nothing, which
    // is why the method 5 frame above decodes to a blank picture.
    if (got >= 0) {
      EXPECT_EQ(Bytes(out.begin(), out.begin() + got), c.produced);
    }
  }
}

TEST(SignImageDecoder, FramesThatAskForMoreThanTheyHoldAreRejected) {
  std::vector<Bytes> frames;
  frames.push_back(frameOf(0x00, kNarrowFirst, 33, Bytes(32, 0)));      // raw N past the payload
  frames.push_back(frameOf(0x00, kNarrowFirst, 2100, Bytes(2100, 0)));  // past the work area
  frames.push_back(frameOf(0x90, kNarrowFirst, 32, {0x41, 0xFF}));
  // Ten runs of 255 would unpack to 2551 bytes with the leading literal.
  frames.push_back(frameOf(0x90, kNarrowFirst, 32, concat({0x00}, Bytes(20, 0xFF))));
  frames.push_back(frameOf(0xC0, kNarrowFirst, 32, {0x00, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  // L shorter than the header it announces: the fields would be read from the check byte on.
  for (std::uint8_t l = 0; l < 7; ++l) {
    Bytes shortFrame = {0x00, l};
    shortFrame.resize(2U + l, 0x00);
    shortFrame.push_back(0x00);
    frames.push_back(shortFrame);
  }
  frames.push_back({0x00, 0x04, 0x02, 0x00, 0x00, 0x00, 0x02});  // wide, L = 4
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(decodeOf(frames[i]).result, 0);
    EXPECT_EQ(decodeOf(frames[i]).image, SignPageImage{});
  }
  EXPECT_EQ(decodeOf({0x00, 0x00}).result, 0);
  EXPECT_EQ(decodeOf({0x00}, -5).result, 0);
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(SignImageDecoder, ARejectedFrameLeavesABlankPictureToWrite) {
  test::TempSettings folder;
  const std::string path = folder.root() + "/sign.bmp";
  SignImageCodec codec;
  SignPageImage image{};
  Bytes badCheck = {0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
  badCheck.resize(16, 0);  // the rest of the last DES block
  EXPECT_EQ(codec.decode(badCheck.data(), 16, image), 0);
  EXPECT_EQ(image, SignPageImage{});
  EXPECT_EQ(SignBitmapWriter::writePageImage(image, path.c_str()), 0);
  const auto blankFile = SignBitmapWriter::fileBytes(SignBitmapWriter::pagePixels({}));
  EXPECT_EQ(readFile(path), Bytes(blankFile.begin(), blankFile.end()));

  Bytes onePixel = {0x00, 0x0A, 0x94, 0x80, 0x00, 0x00, 0x00, 0x00, 0x20, 0x80, 0xFF, 0x1F, 0x54};
  EXPECT_EQ(codec.decode(onePixel.data(), 13, image), 1024);
  // In a page byte ink is a 1 and the top pixel is the lowest bit, unlike tile bytes, where the
  // leftmost pixel is 0x80.
  EXPECT_EQ(image[0], 0x01);
  EXPECT_EQ(SignBitmapWriter::writePageImage(image, path.c_str()), 0);
  // The BMP has 62 bytes of headers and palette, then rows of 16 bytes, bottom row first. The top
  // row starts at 62 + 63 * 16 = 1070, and ink is a 0 bit there.
  EXPECT_EQ(readFile(path)[1070], 0x7F);
}

}  // namespace
}  // namespace orveka
