// A signature on the simulated pad, through the library's link requests and sign data pipeline.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "base/key_value.h"
#include "base/pad_codes.h"
#include "settings/key_setting.h"
#include "settings/setting_names.h"
#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/cipher/sign_data_cipher.h"
#include "sign/codec/sign_image_codec.h"
#include "sign/sign_requests.h"
#include "sim/sign_data_answer.h"
#include "support/sim_fixture.h"

namespace orveka {
namespace {

using test::SimulatedPad;

// What one signing brings back; the arrays start zeroed, so a test can tell a field that was never
// filled in.
struct Captured {
  std::vector<sim::PenPoint> points;  // pen-ups as 0xEF, 0xEF
  std::array<std::uint8_t, kPadSerialSize> serial{};
  std::uint16_t length = 0;
  std::array<std::uint8_t, kSignDataSize> signData{};
  std::array<std::uint8_t, kSignTrailerSize> trailer{};
};

// Starts a signature, reads pen events until `penUps` pen-ups, then fetches the sign data.
Captured signOnce(SimulatedPad& sim, std::size_t penUps) {
  Captured got;
  KeyValue key;
  // These are EXPECT checks because gtest's fatal ASSERT cannot be used in a function that returns
  // a value; a failed step is recorded and the next one still runs.
  EXPECT_TRUE(loadKeyValue(platformSettings(), setting::kSignKey, key));
  EXPECT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
  EXPECT_EQ(requestSignStart(sim.link(), key, "a", "b", "c", "d"), LinkStatus::Ok);
  std::size_t ups = 0;
  // `idle` counts all reads without an event, not just those in a row, so a pad that sends too few
  // pen-ups ends the loop after 30 of them instead of hanging the test.
  for (int idle = 0; ups < penUps && idle < 30;) {
    std::uint8_t x = 0, y = 0;
    if (readPenEvent(sim.link(), &x, &y) != LinkStatus::Ok) {
      ++idle;
      continue;
    }
    got.points.push_back({x, y});
    if (x == 0xEF) ++ups;
  }
  EXPECT_EQ(requestSignData(sim.link(), got.serial.data(), &got.length, got.signData.data(),
                            got.trailer.data()),
            LinkStatus::Ok);
  return got;
}

// The sign data as the library's pipeline decrypts and decodes it.
SignPageImage decodedByTheLibrary(const Captured& got) {
  // The keys come from the settings, the library's side, and not from the simulator's options; the
  // test with differing keys depends on that.
  SignDataCipher cipher = sim::signDataCipher(platformSettings());
  std::array<std::uint8_t, kSignDataSize> plain{};
  const std::uint16_t length =
      cipher.decrypt(plain.data(), kSignDataSize, got.signData.data(), got.length);
  SignPageImage decoded{};
  // When decrypting gives length 0, the value-initialised picture is returned and the caller's
  // comparison judges it.
  if (length != 0) SignImageCodec().decode(plain.data(), length, decoded);
  return decoded;
}

// The event list signOnce should capture: strokes of 3 and 2 points give 7 entries, a pen-up
// closing each stroke.
std::vector<sim::PenPoint> penStream(const sim::Signature& signature) {
  std::vector<sim::PenPoint> out;
  for (const sim::Stroke& stroke : signature.strokes()) {
    out.insert(out.end(), stroke.begin(), stroke.end());
    out.push_back({0xEF, 0xEF});
  }
  return out;
}

TEST(SimulatedSignature, StrokesArriveAsPenEventsAndSignDataDecodesToThePicture) {
  for (const char* model : {"PDX-5000", "PDX-5020"}) {
    SCOPED_TRACE(model);
    SimulatedPad sim(model);
    const sim::Signature signature = *sim::Signature::builtIn("initials");
    sim.pad().customer().signs(signature);
    // One pen-up is expected per stroke, so reading goes on to the end of the last stroke before
    // the sign data is requested.
    const Captured got = signOnce(sim, signature.strokes().size());

    EXPECT_EQ(got.points, penStream(signature));
    EXPECT_EQ(std::string(got.serial.begin(), got.serial.end()), "SIM0000000000001");
    const sim::Bytes trailer = sim::signTrailer();
    EXPECT_TRUE(std::equal(trailer.begin(), trailer.end(), got.trailer.begin()));
    // This check is fatal and comes first because a length of 0 would also pass the multiple-of-8
    // check.
    ASSERT_GT(got.length, 0);
    EXPECT_EQ(got.length % 8, 0);

    const std::string bmp = sim.settings().root() + "/sign.bmp";
    const SignPageImage decoded = decodedByTheLibrary(got);
    EXPECT_EQ(SignBitmapWriter::writePageImage(decoded, bmp.c_str()), 0);
    EXPECT_EQ(decoded, signature.picture());
    EXPECT_EQ(std::filesystem::file_size(bmp), 1086u);
    // The library asked the start code its model uses and ended with the end code.
    EXPECT_EQ(sim.pad().receivedCount(std::string(model) == "PDX-5000" ? 0xA7 : 0xA1), 1u);
    EXPECT_TRUE(sim.pad().waitForFrame(code::kEot));
  }
}

TEST(SimulatedSignature, SignDataWithoutTrailerLeavesTheTrailerAlone) {
  sim::SimOptions options;
  options.signTrailer = false;
  SimulatedPad sim("PDX-5000", options);
  const sim::Signature signature = *sim::Signature::builtIn("zigzag");
  sim.pad().customer().signs(signature);
  const Captured got = signOnce(sim, 1);
  // Compares with the zeros that Captured starts with.
  EXPECT_EQ(got.trailer, (std::array<std::uint8_t, kSignTrailerSize>{}));
  EXPECT_EQ(decodedByTheLibrary(got), signature.picture());
}

TEST(SimulatedSignature, KeysGivenToTheSimulatorMustMatchTheLibrarys) {
  sim::SimOptions options;
  // Only the simulator gets these keys. The exchange itself must still succeed, since signOnce
  // expects Ok from its requests; the mismatch shows up only in the decoded picture.
  options.signKey = "0000000000000000";
  options.signMasterKey = "1111111111111111";
  SimulatedPad sim("PDX-5000", options);
  const sim::Signature signature = *sim::Signature::builtIn("loop");
  sim.pad().customer().signs(signature);
  const Captured got = signOnce(sim, 1);
  EXPECT_NE(decodedByTheLibrary(got), signature.picture());
}

TEST(SimulatedSignature, LoadedFromStrokesAndFromABitmap) {
  std::string error;
  // The comment and the blank line count for nothing, which leaves two strokes. Ink at 7,1 shows
  // that the points 1,1 and 10,1 are joined by a line, and ink at 5,5 that a single point is drawn
  // too.
  const auto strokes = sim::Signature::parseStrokes("# two strokes\n1,1 10,1\n\n5,5\n", &error);
  ASSERT_TRUE(strokes) << error;
  EXPECT_EQ(strokes->strokes().size(), 2u);
  EXPECT_TRUE(sim::hasInk(strokes->picture(), 7, 1));
  EXPECT_TRUE(sim::hasInk(strokes->picture(), 5, 5));
  EXPECT_FALSE(sim::hasInk(strokes->picture(), 5, 4));
  // In turn: no stroke at all, an x of 128, a wrong separator and text that is no number.
  for (const char* bad : {"", "1,1 128,0", "3;4", "x"}) {
    EXPECT_FALSE(sim::Signature::parseStrokes(bad, &error)) << bad;
  }

  // A picture written the way the library writes it reads back as the same picture.
  const sim::Signature initials = *sim::Signature::builtIn("initials");
  // Used here only for its folder, which is removed with the bitmap when the test ends.
  test::TempSettings folder;
  const std::string path = folder.root() + "/initials.bmp";
  SignImageCodec codec;
  std::array<std::uint8_t, 1100> frame{};
  const auto length = codec.encode(frame.data(), frame.size(), initials.picture());
  SignPageImage decoded{};
  codec.decode(frame.data(), length, decoded);
  SignBitmapWriter::writePageImage(decoded, path.c_str());
  const auto loaded = sim::Signature::load(path, &error);
  ASSERT_TRUE(loaded) << error;
  EXPECT_EQ(loaded->picture(), initials.picture());
  // Its strokes are the picture's runs of ink: drawing them gives the picture again.
  EXPECT_EQ(sim::Signature::fromStrokes(loaded->strokes()).picture(), initials.picture());
  // Four bytes start like a bitmap but are too few for its 14-byte file header.
  EXPECT_FALSE(sim::Signature::parseBitmap({'B', 'M', 0, 0}, &error));
}

}  // namespace
}  // namespace orveka
