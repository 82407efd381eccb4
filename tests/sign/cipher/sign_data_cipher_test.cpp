/*
 * Checks SignDataCipher against fixed expectations and an independent DES reference. opensslEcb
 * rebuilds the working keys from the same test key values and yields the expected bytes, so both
 * key derivation and block handling are compared with code outside the cipher. Fixture tests run
 * with the keys already stored in temporary settings. The small byte helpers and length rules come
 * first, then missing keys, and finally the whole path from an encrypted pad frame through
 * decryption and decoding to a bitmap on disk.
 */
#include "sign/cipher/sign_data_cipher.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "settings/setting_names.h"
#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/codec/sign_image_codec.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"
#include "support/sign_pictures.h"

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ECB with libcrypto under the working key that the test key values give: D_M(V) or E_M(V).
Bytes opensslEcb(const Bytes& in, bool encrypting, bool encryptionKey) {
  DES_cblock master;
  DES_cblock value;
  DES_cblock working;
  for (std::size_t i = 0; i < 8; ++i) {
    // Two hex digits make one byte: i = 3 reads the digits at positions 6 and 7.
    master[i] = static_cast<unsigned char>(
        std::stoul(std::string(test::kTestSignMasterKey + 2 * i, 2), nullptr, 16));
    value[i] = static_cast<unsigned char>(
        std::stoul(std::string(test::kTestSignKey + 2 * i, 2), nullptr, 16));
  }
  DES_key_schedule schedule;
  // The unchecked setter skips the parity and weak-key tests, which a derived working key with
  // arbitrary parity bits could fail.
  DES_set_key_unchecked(&master, &schedule);
  DES_ecb_encrypt(&value, &working, &schedule, encryptionKey ? DES_ENCRYPT : DES_DECRYPT);
  // The schedule is reused, so this must come after the master key has transformed the value.
  DES_set_key_unchecked(&working, &schedule);
  Bytes out(in.size());
  // A tail shorter than 8 bytes is not processed and stays zero in the result, so callers pass
  // whole blocks.
  for (std::size_t at = 0; at + 8 <= in.size(); at += 8) {
    DES_cblock block;
    DES_cblock result;
    std::memcpy(block, in.data() + at, 8);
    DES_ecb_encrypt(&block, &result, &schedule, encrypting ? DES_ENCRYPT : DES_DECRYPT);
    std::memcpy(out.data() + at, result, 8);
  }
  return out;
}

// The fixed seed repeats the same bytes on every run, so a failure can be reproduced.
Bytes randomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// The cipher member is constructed before SetUp stores the keys, so these tests rely on the keys
// being looked up after construction. Settings is declared first and therefore outlives the
// cipher.
class SignDataCipherTest : public ::testing::Test {
 protected:
  void SetUp() override { test::storeTestSignKeys(settings); }
  test::TempSettings settings;
  SignDataCipher cipher;
};

TEST(SignDataCipherBytes, HexToBytes) {
  struct Case {
    const char* text;
    std::uint16_t digits;
    Bytes expected;
  };
  // Either letter case is accepted and a non-hex character counts as 0. An odd digit count fills
  // the high half of the last byte: "123" with 3 digits gives 0x12, then 0x30.
  const Case cases[] = {
      {"0a1B", 4, {0x0A, 0x1B}}, {"0G", 2, {0x00}}, {"123", 3, {0x12, 0x30}},
      {"12", 4, {0x12, 0x00}},  // the NUL after the text counts as 0 and the walk stays on it
      {"FFFF", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The extra 0xEE byte is a guard that reveals a write past the expected end, even when no
    // digits are converted.
    Bytes out(c.expected.size() + 1, 0xEE);
    EXPECT_EQ(SignDataCipher::hexToBytes(out.data(), c.text, c.digits), out.data());
    Bytes expected = c.expected;
    expected.push_back(0xEE);  // nothing past (digits + 1) / 2 bytes
    EXPECT_EQ(out, expected);
  }
}

TEST(SignDataCipherBytes, CopyBounded) {
  // One byte longer than the destination, so the oversized length below still describes real
  // source bytes.
  const Bytes source = randomBytes(1537, 1);
  Bytes destination(1536, 0xEE);
  EXPECT_EQ(SignDataCipher::copyBounded(destination.data(), 1536, source.data(), 1536), 1536);
  EXPECT_TRUE(std::equal(destination.begin(), destination.end(), source.begin()));
  destination.assign(1536, 0xEE);
  // Too long a length is refused outright, not cut to fit: the result is 0 and the destination
  // keeps its fill.
  EXPECT_EQ(SignDataCipher::copyBounded(destination.data(), 1536, source.data(), 1537), 0);
  EXPECT_EQ(destination, Bytes(1536, 0xEE));
  // Only the low 16 bits of the length count.
  EXPECT_EQ(SignDataCipher::copyBounded(destination.data(), 1536, source.data(), 0x10004), 4);
}

TEST_F(SignDataCipherTest, LengthRules) {
  struct Case {
    bool encrypting;
    std::uint16_t capacity;
    std::uint16_t length;
    std::uint16_t result;
  };
  // Decryption needs a nonzero multiple of 8 that fits the capacity. Encryption rounds up first
  // and then compares: 1034 becomes 1040, which fits 1040 but not 1039, although the input itself
  // would.
  const Case cases[] = {
      {false, 1536, 1536, 1536}, {false, 1536, 1544, 0}, {false, 1536, 12, 0}, {false, 1536, 0, 0},
      {false, 8, 16, 0},         {true, 1536, 10, 16},   {true, 1536, 16, 16}, {true, 1536, 0, 0},
      {true, 1040, 1034, 1040},  {true, 1039, 1034, 0},
  };
  const Bytes input = randomBytes(1544, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.encrypting << " " << c.capacity << " " << c.length);
    // One block larger than the longest accepted result, so out[c.result] is a valid index even at
    // 1536.
    Bytes out(1544, 0xEE);
    const std::uint16_t got = c.encrypting
                                  ? cipher.encrypt(out.data(), c.capacity, input.data(), c.length)
                                  : cipher.decrypt(out.data(), c.capacity, input.data(), c.length);
    EXPECT_EQ(got, c.result);
    // The fixture's keys are present, so a zero result here must report Refused and not
    // KeysMissing.
    EXPECT_EQ(cipher.lastStatus(), c.result > 0 ? CipherStatus::Ok : CipherStatus::Refused);
    if (c.result == 0) {
      EXPECT_EQ(out, Bytes(1544, 0xEE));
    }
    if (c.result > 0) {
      EXPECT_EQ(out[c.result], 0xEE);  // nothing past the last block
    }
  }
}

TEST_F(SignDataCipherTest, AgreesWithLibcryptoUnderTheDerivedWorkingKeys) {
  // Random bytes serve as cipher text because ECB without a padding check can decrypt any whole
  // block.
  const Bytes cipherText = randomBytes(1536, 3);
  Bytes plain(1536);
  ASSERT_EQ(cipher.decrypt(plain.data(), 1536, cipherText.data(), 1536), 1536);
  EXPECT_EQ(plain, opensslEcb(cipherText, false, false));

  // The last block is completed with zeros, whatever follows the input.
  Bytes frame = randomBytes(16, 4);
  Bytes encrypted(16);
  // Bytes 10 to 15 are still random during this call and are zeroed only afterwards for the
  // reference, so reading beyond the given length would change the second block.
  ASSERT_EQ(cipher.encrypt(encrypted.data(), 16, frame.data(), 10), 16);
  std::fill(frame.begin() + 10, frame.end(), 0);
  EXPECT_EQ(encrypted, opensslEcb(frame, true, true));

  // The two directions use different working keys, so decrypt does not undo encrypt.
  Bytes back(16);
  ASSERT_EQ(cipher.decrypt(back.data(), 16, encrypted.data(), 16), 16);
  EXPECT_NE(back, frame);
  EXPECT_EQ(back, opensslEcb(encrypted, false, false));

  // In place.
  Bytes inPlace = cipherText;
  ASSERT_EQ(cipher.decrypt(inPlace.data(), 1536, inPlace.data(), 1536), 1536);
  // Equality with the separate-buffer result shows that writing a block does not disturb blocks
  // still to be read.
  EXPECT_EQ(inPlace, plain);
}

TEST(SignDataCipherKeys, MissingOrMalformedKeysAreReported) {
  struct Case {
    const char* value;
    const char* master;
    bool usable;
  };
  const Case cases[] = {
      {test::kTestSignKey, test::kTestSignMasterKey, true},
      {nullptr, test::kTestSignMasterKey, false},
      {test::kTestSignKey, nullptr, false},
      {"1fc056c17a6918f9", test::kTestSignMasterKey, false},  // lower case
      {"1F2E3D4C5B6A798", test::kTestSignMasterKey, false},   // 15 digits
      {test::kTestSignKey, "A1B2C3D4E5F60718 ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.value ? c.value : "-") << " / " << (c.master ? c.master : "-"));
    // Each case gets fresh settings and a fresh cipher, so no key carries over from the case
    // before.
    test::TempSettings settings;
    settings.set("Sign-Model", "");  // the key folder exists either way
    if (c.value != nullptr) settings.set(setting::kSignKey, c.value);
    if (c.master != nullptr) settings.set(setting::kSignMasterKey, c.master);
    SignDataCipher cipher;
    EXPECT_EQ(cipher.keysAvailable(), c.usable);
    // Sixteen bytes is a valid length in both directions, so a zero result can be put down to the
    // keys.
    Bytes data(16, 0x5A);
    Bytes out(16, 0xEE);
    EXPECT_EQ(cipher.decrypt(out.data(), 16, data.data(), 16), c.usable ? 16 : 0);
    EXPECT_EQ(cipher.lastStatus(), c.usable ? CipherStatus::Ok : CipherStatus::KeysMissing);
    EXPECT_EQ(cipher.encrypt(out.data(), 16, data.data(), 16), c.usable ? 16 : 0);
    EXPECT_EQ(cipher.lastStatus(), c.usable ? CipherStatus::Ok : CipherStatus::KeysMissing);
    std::array<std::uint8_t, 8> key;
    // The nonzero fill makes the check below meaningful: a failed derivation must clear the
    // caller's buffer, not leave it as it was.
    key.fill(0xEE);
    EXPECT_EQ(cipher.deriveWorkingKey(CipherDirection::Decryption, key.data()), c.usable);
    if (!c.usable) {
      EXPECT_EQ(key, (std::array<std::uint8_t, 8>{}));
    }
  }
}

// Binary mode keeps the bytes exact. A file that cannot be opened reads as empty, so the
// comparison fails instead of throwing.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SignDataCipherTest, PadSignDataIsDecryptedDecodedAndWritten) {
  std::mt19937 random(99);
  const SignPageImage picture = test::strokePicture(random);
  SignImageCodec codec;
  Bytes frame(sign_frame::kMaxSignDataLength, 0);
  const std::int32_t frameLength = codec.encode(frame.data(), 1034, picture);
  // Stops the test before a zero or negative length reaches the unsigned cast below.
  ASSERT_GT(frameLength, 10);
  // What the pad sends: the frame in whole blocks under the decryption direction's key.
  frame.resize((static_cast<std::size_t>(frameLength) + 7) / 8 * 8);
  // Encrypting under the decryption direction's key makes cipher.decrypt the exact inverse. A full
  // 1034-byte frame would be sent as 1040 bytes, 130 blocks.
  const Bytes signData = opensslEcb(frame, true, false);

  // The signature's three steps: decrypt, decode, write.
  const std::string bmp = settings.root() + "/sign.bmp";
  const auto length = static_cast<std::uint16_t>(signData.size());
  Bytes plain(SignDataCipher::kBufferSize, 0);
  EXPECT_EQ(cipher.decrypt(plain.data(), SignDataCipher::kBufferSize, signData.data(), length),
            length);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), plain.begin()));
  SignPageImage image{};
  // The length passed includes up to seven padding bytes, which the decoder must tolerate. The
  // 1024 returned is 128 x 64 pixels at one bit each.
  EXPECT_EQ(codec.decode(plain.data(), length, image), 1024);
  EXPECT_EQ(image, picture);
  EXPECT_EQ(SignBitmapWriter::writePageImage(image, bmp.c_str()), 0);
  // The expected file is built from the original picture, not the decoded one, so a loss at any of
  // the three steps shows up here.
  const auto file = SignBitmapWriter::fileBytes(SignBitmapWriter::pagePixels(picture));
  EXPECT_EQ(readFile(bmp), Bytes(file.begin(), file.end()));

  // Data the pad could not have sent whole give 0, which leaves no file to write.
  for (std::uint16_t bad : {std::uint16_t{0}, std::uint16_t{12}, std::uint16_t{1544}}) {
    // Backs the longest length tried with real bytes. The three lengths are empty, not a whole
    // number of blocks, and too big for the buffer.
    Bytes big(1544, 0x11);
    EXPECT_EQ(cipher.decrypt(plain.data(), SignDataCipher::kBufferSize, big.data(), bad), 0);
  }
}

}  // namespace
}  // namespace orveka
