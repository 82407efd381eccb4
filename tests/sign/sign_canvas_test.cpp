/*
 * Draws lines on a SignCanvas and checks them in two ways: pixel by pixel through ink, and bit by
 * bit in the packed image that toRowImage fills.
 */
#include "sign/sign_canvas.h"

#include <gtest/gtest.h>

namespace orveka {
namespace {

// The image holds 64 rows of 16 bytes, eight pixels to a byte with the leftmost in the top bit,
// and a cleared bit is ink. Pixel (9, 10) is in byte (63 - 10) * 16 + 1 = 849 under mask 0x40.
bool rowInk(const SignRowImage& row, int x, int y) {
  return (row[static_cast<std::size_t>((63 - y) * 16 + x / 8)] & (0x80 >> (x % 8))) == 0;
}

TEST(SignCanvas, LinesAreRasterisedEndToEndAndClipped) {
  SignCanvas canvas;
  EXPECT_TRUE(canvas.empty());
  canvas.drawLine(0, 0, 127, 63);
  EXPECT_TRUE(canvas.ink(0, 0));
  EXPECT_TRUE(canvas.ink(127, 63));
  EXPECT_TRUE(canvas.ink(64, 32) || canvas.ink(63, 31) || canvas.ink(64, 31));
  int count = 0;
  for (int x = 0; x < 128; ++x) {
    for (int y = 0; y < 64; ++y) count += canvas.ink(x, y) ? 1 : 0;
  }
  EXPECT_EQ(count, 128);  // one pixel per column on a shallow line
  canvas.clear();
  canvas.drawLine(120, 10, 140, 10);  // runs off the right edge
  EXPECT_TRUE(canvas.ink(127, 10));
  EXPECT_FALSE(canvas.ink(119, 10));
  // A line whose two ends coincide still leaves its one pixel.
  canvas.drawLine(5, 5, 5, 5);
  EXPECT_TRUE(canvas.ink(5, 5));
}

TEST(SignCanvas, RowImageIsBottomRowFirstWithInkAsZero) {
  SignCanvas canvas;
  canvas.drawLine(0, 0, 0, 0);
  canvas.drawLine(127, 63, 127, 63);
  canvas.drawLine(9, 10, 9, 10);
  SignRowImage row{};
  canvas.toRowImage(row);
  EXPECT_EQ(row[63 * 16], 0x7F);  // (0, 0): top row, last in the image
  EXPECT_EQ(row[15], 0xFE);       // (127, 63): bottom row, first
  EXPECT_TRUE(rowInk(row, 9, 10));
  int ink = 0;
  for (int x = 0; x < 128; ++x) {
    for (int y = 0; y < 64; ++y) ink += rowInk(row, x, y) ? 1 : 0;
  }
  EXPECT_EQ(ink, 3);
}

}  // namespace
}  // namespace orveka
