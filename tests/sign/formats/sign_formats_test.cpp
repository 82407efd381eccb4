// The signature as data: the encoders (PNG with its checksums and stored deflate, SVG, points
// JSON) read back by independent parsers, and the bounded pen recording.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "sign/formats/checksums.h"
#include "sign/formats/png_encoder.h"
#include "sign/formats/points_json_encoder.h"
#include "sign/formats/signature_readers.h"
#include "sign/formats/svg_encoder.h"
#include "sign/formats/zlib_stored.h"
#include "sign/pen_recording.h"

namespace orveka::test {
namespace {

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
std::vector<std::uint8_t> randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

TEST(SignFormats, ChecksumsAgreeWithZlibAcrossPieces) {
  const std::string check = "123456789";
  const auto* digits = reinterpret_cast<const std::uint8_t*>(check.data());
  // These are the published check values for the nine digits. With no input each checksum returns
  // its starting value, 0 for CRC-32 and 1 for Adler-32.
  EXPECT_EQ(orveka::crc32(digits, check.size()), 0xCBF43926U);
  EXPECT_EQ(orveka::adler32(digits, check.size()), 0x091E01DEU);
  EXPECT_EQ(orveka::crc32(nullptr, 0), 0U);
  EXPECT_EQ(orveka::adler32(nullptr, 0), 1U);
  // Long enough for Adler-32's sums to wrap many times over.
  const auto bytes = randomBytes(300000, 7);
  EXPECT_EQ(orveka::crc32(bytes.data(), bytes.size()),
            ::crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
  EXPECT_EQ(orveka::adler32(bytes.data(), bytes.size()),
            ::adler32(1L, bytes.data(), static_cast<uInt>(bytes.size())));
  // The third argument is the CRC so far: the inner call covers the first 1000 bytes and the outer
  // one continues from there, which must equal a single pass.
  const std::uint32_t split =
      orveka::crc32(bytes.data() + 1000, bytes.size() - 1000, orveka::crc32(bytes.data(), 1000));
  EXPECT_EQ(split, orveka::crc32(bytes.data(), bytes.size()));
}

TEST(SignFormats, StoredZlibInflatesToItsInputAtEveryBlockBoundary) {
  // A stored deflate block holds at most 65535 bytes. 65535 fills one block exactly, 65536 spills
  // a single byte into a second, and 200000 needs four. 1088 is the PNG's own case, 64 rows of 17
  // bytes.
  for (const std::size_t size : {0UL, 1UL, 1088UL, 65535UL, 65536UL, 200000UL}) {
    SCOPED_TRACE(size);
    const auto input = randomBytes(size, static_cast<unsigned>(size));
    const auto stream = zlibStored(input.data(), input.size());
    // The spare byte gives uncompress a real buffer at size 0 and lets a stream that is one byte
    // too long show up in the comparison.
    std::vector<std::uint8_t> inflated(size + 1);
    uLongf length = inflated.size();
    ASSERT_EQ(::uncompress(inflated.data(), &length, stream.data(), stream.size()), Z_OK);
    inflated.resize(length);
    EXPECT_EQ(inflated, input);
  }
}

TEST(SignFormats, PngHoldsTheBmpPixelBlockTopRowFirst) {
  SignRowImage blank;
  blank.fill(0xFF);
  SignRowImage ink{};
  SignRowImage corner = blank;
  // Offset 1008 starts the last 16-byte row of the row image, which pngPixels fills from the first
  // PNG line. A missing flip would put the pixel at the bottom.
  corner[63 * 16] = 0x7F;  // the top-left pixel (x 0, y 0) inked: the first row of the block
  const auto noise = randomBytes(kSignImageBytes, 3);
  SignRowImage random{};
  std::copy(noise.begin(), noise.end(), random.begin());
  for (const SignRowImage* pixels : {&blank, &ink, &corner, &random}) {
    std::string why;
    const auto png = pngOfRowImage(*pixels);
    const auto read = pngPixels(png, &why);
    ASSERT_TRUE(read.has_value()) << why;
    EXPECT_EQ(*read, *pixels);
  }
}

// Strokes written as {{x, y, time}, ...} per stroke, the recording's flat list made from them.
SignStrokes flat(const ReadStrokes& strokes) {
  SignStrokes points;
  for (const auto& stroke : strokes) {
    for (std::size_t i = 0; i < stroke.size(); ++i) {
      // The first point of a stroke carries the start mark, the only trace of the grouping in the
      // flat list. A stroke without points would therefore vanish.
      points.push_back({static_cast<std::uint8_t>(stroke[i].x),
                        static_cast<std::uint8_t>(stroke[i].y), i == 0,
                        static_cast<std::uint32_t>(stroke[i].time)});
    }
  }
  return points;
}

struct StrokeCase {
  const char* name;
  ReadStrokes strokes;
};

std::vector<StrokeCase> strokeCases() {
  // The last case has coordinates outside 128 x 64 and a time that falls from the 32-bit maximum
  // to 7, so the encoders must neither clip points nor expect rising times.
  return {
      {"none", {}},
      {"one point", {{{5, 6, 0}}}},
      {"two strokes",
       {{{10, 20, 0}, {11, 21, 30}, {14, 22, 60}}, {{100, 40, 1200}, {101, 41, 1230}}}},
      {"a dot between lines",
       {{{0, 0, 5}, {127, 63, 35}}, {{64, 32, 900}}, {{1, 2, 950}, {3, 4, 980}}}},
      {"bytes beyond the area, the longest time", {{{255, 238, 4294967295LL}, {200, 100, 7}}}},
  };
}

TEST(SignFormats, SvgHasOnePathPerStrokeThroughEveryPoint) {
  for (const StrokeCase& c : strokeCases()) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto read = svgStrokes(svgOfStrokes(flat(c.strokes)), &why);
    ASSERT_TRUE(read.has_value()) << why;
    // A stroke of one point is drawn as a line of length 0, a dot with its round caps.
    ReadStrokes expected;
    for (const auto& stroke : c.strokes) {
      expected.emplace_back();
      // SVG carries no times, so the reader reports -1 for each point and the expectation must do
      // the same.
      for (const ReadPoint& p : stroke) expected.back().push_back({p.x, p.y, -1});
      if (stroke.size() == 1) expected.back().push_back(expected.back().front());
    }
    EXPECT_EQ(*read, expected);
  }
}

TEST(SignFormats, PointsJsonHoldsEveryPointWithItsTime) {
  for (const StrokeCase& c : strokeCases()) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto read = jsonStrokes(pointsJsonOfStrokes(flat(c.strokes)), &why);
    ASSERT_TRUE(read.has_value()) << why;
    // Unlike the SVG, a stroke of one point stays one point here, and times must match exactly.
    EXPECT_EQ(*read, c.strokes);
  }
}

TEST(PenRecording, PenUpsSplitStrokesRestartVoidsAndTheRoomIsBounded) {
  PenRecording recording;
  recording.restart();
  recording.penUp();  // a pen-up before any point opens no stroke
  recording.add(1, 2, 10);
  recording.add(3, 4, 20);
  recording.penUp();
  // A second pen-up in a row must not leave an empty stroke behind.
  recording.penUp();
  recording.add(5, 6, 30);
  std::string why;
  EXPECT_EQ(*jsonStrokes(pointsJsonOfStrokes(recording.take()), &why),
            (ReadStrokes{{{1, 2, 10}, {3, 4, 20}}, {{5, 6, 30}}}));
  // take() hands the points over and leaves the recording empty.
  EXPECT_EQ(recording.size(), 0U);

  // This point follows take() without a restart; the restart after it must discard it, so only (7,
  // 8) remains.
  recording.add(9, 9, 1);
  recording.restart();
  recording.add(7, 8, 2);
  EXPECT_EQ(*jsonStrokes(pointsJsonOfStrokes(recording.take()), &why), (ReadStrokes{{{7, 8, 2}}}));

  // A pad that never stops: the recording keeps the first kMaxPoints and no more.
  recording.restart();
  // Each point's time is its index, so the last kept time shows which points survived: kMaxPoints
  // - 1 means the first ones were kept and the later ones dropped. A pen-up after every 50 points
  // also keeps coming once the room is full.
  for (std::size_t i = 0; i < PenRecording::kMaxPoints + 5000; ++i) {
    recording.add(static_cast<std::uint8_t>(i % 128), 1, static_cast<std::uint32_t>(i));
    if (i % 50 == 49) recording.penUp();
  }
  const SignStrokes kept = recording.take();
  ASSERT_EQ(kept.size(), PenRecording::kMaxPoints);
  EXPECT_EQ(kept.back().ms, PenRecording::kMaxPoints - 1);
}

TEST(PenRecording, TimesCountFromTheRestart) {
  PenRecording recording;
  recording.restart();
  // add() without a time measures from restart(). The sleep lasts at least 30 ms, which gives the
  // lower bound; the upper one is wide enough for a slow machine, yet rules out a time counted
  // from some distant origin.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  recording.add(1, 1);
  const SignStrokes kept = recording.take();
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_GE(kept[0].ms, 30U);
  EXPECT_LT(kept[0].ms, 5000U);
}

}  // namespace
}  // namespace orveka::test
