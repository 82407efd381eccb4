/*
 * Checks the encoding of sign pictures from the inside out: packBytes for each packing method,
 * encode for whole frames, and rowToPage for turning a captured row image into the page layout
 * that encode takes. Known pictures are compared byte for byte, which pins the choice of tile
 * width and method as well as the format. The last test closes the loop by decoding what was
 * encoded.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sign/codec/sign_image_codec.h"
#include "support/sign_pictures.h"

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::setInk;

Bytes encodeOf(const SignPageImage& image) {
  SignImageCodec codec;
  Bytes frame(sign_frame::kMaxFrameLength);
  const std::int32_t length =
      codec.encode(frame.data(), static_cast<std::uint16_t>(frame.size()), image);
  frame.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return frame;
}

// `source` is taken by value because packBytes may exchange bytes in it. Two output bytes per
// source byte leave room for a payload in which every byte is escaped.
Bytes packOf(Bytes source, std::uint8_t method, bool wide = false) {
  Bytes out(2 * source.size() + 16);
  std::uint8_t swapped = 0xEE;
  const std::int32_t length = SignImageCodec::packBytes(
      static_cast<std::uint16_t>(source.size()), source.data(), out.data(),
      static_cast<std::uint16_t>(out.size()), method, swapped, wide);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

TEST(SignImageEncoder, FramesOfKnownPictures) {
  SignPageImage blank{};
  EXPECT_EQ(encodeOf(blank), (Bytes{0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

  SignPageImage topLeft{};
  setInk(topLeft, 0, 0);
  EXPECT_EQ(encodeOf(topLeft),
            (Bytes{0x00, 0x0A, 0x94, 0x80, 0x00, 0x00, 0x00, 0x00, 0x20, 0x80, 0xFF, 0x1F, 0x54}));

  SignPageImage bottomRight{};
  setInk(bottomRight, 127, 63);
  // Flags 0xA4 mean packed, method 2, exchanged. The 31 empty bytes come first as the single code
  // 0x9F, then the literal 0x01.
  EXPECT_EQ(encodeOf(bottomRight),
            (Bytes{0x00, 0x09, 0xA4, 0x00, 0x00, 0x00, 0x01, 0x00, 0x20, 0x9F, 0x01, 0x1B}));

  SignPageImage line{};
  for (int x = 0; x < kSignImageWidth; ++x) setInk(line, x, 10);
  const Bytes lineFrame = encodeOf(line);
  // 0xA6 is method 2 with wide tiles. Four tiles with one inked row each give 5 runs and 4 x 4
  // literal bytes: 21 of payload, 5 of header and 3 around them make 29.
  ASSERT_EQ(lineFrame.size(), 29U);
  EXPECT_EQ(lineFrame[2], 0xA6);
}

TEST(SignImageEncoder, LongestFrameIsRawNarrowAndFitsItsCapacityExactly) {
  // Ink on every odd column: every tile byte is 0x55, so nothing packs shorter than raw.
  SignPageImage stripes{};
  for (int y = 0; y < kSignImageHeight; ++y) {
    for (int x = 1; x < kSignImageWidth; x += 2) setInk(stripes, x, y);
  }
  const Bytes frame = encodeOf(stripes);
  // 1024 tile bytes, a 7-byte header and 3 bytes around them: L is 0x0407 = 1031 and the frame
  // 1034.
  ASSERT_EQ(frame.size(), sign_frame::kMaxFrameLength);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 9),
            (Bytes{0x04, 0x07, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x00}));

  SignImageCodec codec;
  Bytes tooSmall(sign_frame::kMaxFrameLength - 1, 0xCC);
  EXPECT_EQ(codec.encode(tooSmall.data(), static_cast<std::uint16_t>(tooSmall.size()), stripes), 0);
  // The fill value shows that a refused encode writes nothing to the buffer.
  EXPECT_EQ(tooSmall, Bytes(sign_frame::kMaxFrameLength - 1, 0xCC));
}

TEST(SignImageEncoder, PackingMethods) {
  const Bytes run300(300, 0xFF);
  EXPECT_EQ(packOf(run300, 1), (Bytes{0xFF, 0xFF, 0xFF, 0x2D}));
  EXPECT_EQ(packOf(run300, 2), (Bytes{0xFE, 0xFE, 0xB0}));
  // The packer ends a method 3 run at 14 bytes, so 300 is 21 x 14 + 6. The decoder also takes 0x8F
  // as 15.
  Bytes method3(21, 0x8E);
  method3.push_back(0x86);
  EXPECT_EQ(packOf(run300, 3), method3);

  // Literals of method 3, each class once (no swap: more 0xFF than 0x00).
  const Bytes literals = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x0A, 0xA0, 0x2A, 0xEF, 0x3A};
  // 0x2A cannot stand for itself, since that code means 0xA0; it is written as 0x3A, which in turn
  // forces a real 0x3A to be escaped.
  EXPECT_EQ(packOf(literals, 3), (Bytes{0x86, 0x00, 0x4A, 0x2A, 0x3A, 0xFF, 0xEF, 0xFF, 0x3A}));
  // Method 2 escapes bytes that would read as run codes.
  EXPECT_EQ(packOf({0xFF, 0xFF, 0x7F, 0x80, 0xFE}, 2), (Bytes{0x82, 0x7F, 0xFF, 0x80, 0xFF, 0xFE}));
  // Method 4: one mask per 32-byte tile, a set bit for each byte that is not 0xFF.
  Bytes tile(32, 0xFF);
  tile[0] = 0x55;
  tile[9] = 0x00;
  EXPECT_EQ(packOf(tile, 4), (Bytes{0x00, 0x20, 0x80, 0x40, 0x00, 0x00, 0x55, 0x00}));
  // Even empty input writes the two-byte total and one whole mask, 8 bytes for a wide tile.
  EXPECT_EQ(packOf({}, 4, true), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SignImageEncoder, PackingExchangesZeroAndFullBytesWhenZerosDominate) {
  Bytes source = {0x00, 0x00, 0x12, 0xFF};
  Bytes out(16);
  std::uint8_t swapped = 0;
  const std::int32_t length =
      SignImageCodec::packBytes(4, source.data(), out.data(), 16, 1, swapped, false);
  EXPECT_EQ(swapped, 1);
  // Two zeros against one 0xFF trigger the exchange, and it is done in the caller's buffer, so
  // `source` no longer holds the original bytes.
  EXPECT_EQ(source, (Bytes{0xFF, 0xFF, 0x12, 0x00}));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + length), (Bytes{0xFF, 0x02, 0x12, 0x00}));
  // An output too small is reported, not overrun.
  Bytes noisy(64, 0x80);
  Bytes small(10);
  EXPECT_EQ(SignImageCodec::packBytes(64, noisy.data(), small.data(), 10, 2, swapped, false), -1);
}

TEST(SignImageEncoder, RowToPageKeepsOrientationAndInvertsInk) {
  std::mt19937 random(7);
  const SignPageImage picture = test::strokePicture(random);
  SignPageImage page;
  // The old contents must be overwritten completely, clear bits included.
  page.fill(0xAA);
  EXPECT_EQ(SignImageCodec::rowToPage(page, test::rowImageOf(picture)), 0);
  EXPECT_EQ(page, picture);

  SignRowImage row;
  row.fill(0xFF);
  row[63 * 16] = 0x7F;  // the last row of the capture is the top row of the picture
  SignImageCodec::rowToPage(page, row);
  SignPageImage expected{};
  setInk(expected, 0, 0);
  EXPECT_EQ(page, expected);
}

TEST(SignImageEncoder, DecodingAnEncodedFrameGivesThePictureBack) {
  std::vector<SignPageImage> pictures;
  pictures.push_back(SignPageImage{});
  pictures.push_back(test::fullPicture());
  for (int cell : {1, 2, 3, 8, 16, 32}) pictures.push_back(test::checkerPicture(cell));
  std::mt19937 random(1234);
  for (int i = 0; i < 150; ++i) pictures.push_back(test::strokePicture(random, 1 + i % 12));
  for (int percent : {1, 5, 20, 50, 80, 95, 99}) {
    for (int i = 0; i < 10; ++i) pictures.push_back(test::noisePicture(random, percent));
  }
  SignImageCodec codec;
  // The trace index tells the kind of picture: 0 blank, 1 full, 2 to 7 checkers, 8 to 157 strokes,
  // 158 to 227 noise. One codec serves them all, so anything carried over from an earlier picture
  // would show up as well.
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(i);
    Bytes frame(sign_frame::kMaxFrameLength);
    const std::int32_t length = codec.encode(frame.data(), 1034, pictures[i]);
    ASSERT_GE(length, 10);
    SignPageImage decoded{};
    ASSERT_EQ(codec.decode(frame.data(), length, decoded), 1024);
    ASSERT_EQ(decoded, pictures[i]);
  }
}

}  // namespace
}  // namespace orveka
