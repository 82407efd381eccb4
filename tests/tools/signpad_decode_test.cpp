// signpad decode: sign data to its picture, with keys from the settings or standard input only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sign/bitmap/sign_bitmap_writer.h"
#include "tools/signpad_fixture.h"

namespace orveka::test {
namespace {

// Turns one built-in signature into encrypted sign data, then has the tool decode it four times:
// without keys, with keys on standard input, with stored keys from a binary file, and with a wrong
// key. The order matters, since the first run needs a store without keys and the last one needs
// the right keys already in it. The written bitmap is compared with the pixels of the signature it
// started from.
TEST(SignpadCommand, DecodeTakesKeysFromTheSettingsOrStdinOnly) {
  test::TempSettings settings;
  const auto signature = sim::Signature::builtIn("loop");
  ASSERT_TRUE(signature.has_value());
  const std::string hex = signDataHex(*signature);
  const std::string out = settings.root() + "/decoded.bmp";

  // No keys stored: nothing to decrypt with.
  const ProcessResult noKeys = signpad({"decode", "--hex", hex, "--out", out});
  // This run has to come before storeTestSignKeys, or the tool would find keys and succeed.
  EXPECT_EQ(noKeys.exitCode, 1);
  EXPECT_TRUE(contains(noKeys.err, "key and master key are missing")) << noKeys.err;

  ProcessOptions keysIn;
  // One key per line, the sign key first and the master key second.
  keysIn.input = std::string(test::kTestSignKey) + "\n" + test::kTestSignMasterKey + "\n";
  const ProcessResult run = signpad({"decode", "--hex", hex, "--keys-stdin", "--out", out}, keysIn);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The terminal preview is drawn with upper half, lower half and full block characters. Which of
  // them appear depends on the picture, so one is enough.
  EXPECT_TRUE(contains(run.out, "\u2580") || contains(run.out, "\u2584") ||
              contains(run.out, "\u2588"));
  EXPECT_FALSE(contains(run.out + run.err, test::kTestSignKey));
  std::ifstream file(out, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  // The size is asserted first because std::equal below reads from byte 62 on without checking
  // where the vector ends.
  ASSERT_EQ(bytes.size(), 1086u);
  const SignRowImage expected = SignBitmapWriter::pagePixels(signature->picture());
  // Pixel data starts at byte 62, so 1086 - 62 = 1024 bytes follow what comes before it.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 62));

  // From the settings, and from a file.
  test::storeTestSignKeys(settings);
  // Without this the file of the earlier run would still be there, and the size check below would
  // pass even if nothing new was written.
  std::filesystem::remove(out);
  std::string raw;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // Two hexadecimal digits make one byte, so "4A" becomes 74. signDataHex writes two digits for
    // each byte, so the length is even and no digit is left over.
    raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  writeFile(settings.root() + "/sign.dat", raw);
  const ProcessResult fromFile =
      signpad({"decode", "--file", settings.root() + "/sign.dat", "--out", out});
  EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_EQ(std::filesystem::file_size(out), 1086u);

  // Wrong keys decrypt to noise, which is no picture.
  keysIn.input = std::string("0000000000000000\n") + test::kTestSignMasterKey + "\n";
  // The right keys are in the settings by now, so this failure also shows that --keys-stdin wins
  // over stored keys.
  const ProcessResult wrong =
      signpad({"decode", "--hex", hex, "--keys-stdin", "--out", out}, keysIn);
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_TRUE(contains(wrong.err, "does not decode to a picture")) << wrong.err;
}

}  // namespace
}  // namespace orveka::test
