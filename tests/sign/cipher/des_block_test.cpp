/*
 * Checks SignDataCipher::desBlock against fixed triples of key, plain and cipher block, against
 * OpenSSL's libcrypto on 2000 random pairs, and on its handling of parity bits and a shared
 * buffer. Mode 0 encrypts and mode 1 decrypts. Each direction is compared with a reference on its
 * own, since a round trip alone would also succeed with a wrong but reversible cipher.
 */
#include "sign/cipher/des_block.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "sign/cipher/sign_data_cipher.h"

namespace orveka {
namespace {

using Block = std::array<std::uint8_t, 8>;

// The highest byte comes first, as the constants are written: 0x0123456789ABCDEF gives 0x01 from a
// shift of 56 and 0xEF from a shift of 0.
Block blockOf(std::uint64_t value) {
  Block block{};
  for (std::size_t i = 0; i < 8; ++i) block[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
  return block;
}

Block desOf(std::uint8_t mode, const Block& in, const Block& key) {
  Block out{};
  SignDataCipher::desBlock(mode, in.data(), key.data(), out.data());
  return out;
}

Block opensslOf(bool encrypting, const Block& in, const Block& key) {
  DES_cblock rawKey;
  std::memcpy(rawKey, key.data(), 8);
  DES_key_schedule schedule;
  // The unchecked call takes a key whatever its parity; random keys rarely have the odd parity
  // that the checked one demands.
  DES_set_key_unchecked(&rawKey, &schedule);
  DES_cblock input;
  DES_cblock output;
  std::memcpy(input, in.data(), 8);
  DES_ecb_encrypt(&input, &output, &schedule, encrypting ? DES_ENCRYPT : DES_DECRYPT);
  Block out{};
  std::memcpy(out.data(), output, 8);
  return out;
}

// Published known-answer vectors: the classic worked example, the NBS / SP 800-17 validation
// entries (variable plaintext, variable key, S-box tests) and the all-zero / all-one cases.
TEST(DesBlock, PublishedVectors) {
  struct Vector {
    std::uint64_t key, plain, cipher;
  };
  const Vector vectors[] = {
      {0x133457799BBCDFF1ULL, 0x0123456789ABCDEFULL, 0x85E813540F0AB405ULL},
      {0x0101010101010101ULL, 0x8000000000000000ULL, 0x95F8A5E5DD31D900ULL},
      {0x0101010101010101ULL, 0x0000000000000001ULL, 0x166B40B44ABA4BD6ULL},
      {0x8001010101010101ULL, 0x0000000000000000ULL, 0x95A8D72813DAA94DULL},
      {0x7CA110454A1A6E57ULL, 0x01A1D6D039776742ULL, 0x690F5B0D9A26939BULL},
      {0x0131D9619DC1376EULL, 0x5CD54CA83DEF57DAULL, 0x7A389D10354BD271ULL},
      {0x0000000000000000ULL, 0x0000000000000000ULL, 0x8CA64DE9C1B123A7ULL},
      {0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL, 0x7359B2163E4EDC58ULL},
      {0x0123456789ABCDEFULL, 0x4E6F772069732074ULL, 0x3FA40E8A984D4815ULL},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.key);
    EXPECT_EQ(desOf(0, blockOf(v.plain), blockOf(v.key)), blockOf(v.cipher));
    EXPECT_EQ(desOf(1, blockOf(v.cipher), blockOf(v.key)), blockOf(v.plain));
  }
}

TEST(DesBlock, AgreesWithLibcryptoAndModeOneUndoesModeZero) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 2000; ++i) {
    const Block key = blockOf(random());
    const Block plain = blockOf(random());
    const Block encrypted = desOf(0, plain, key);
    ASSERT_EQ(encrypted, opensslOf(true, plain, key));
    ASSERT_EQ(desOf(1, plain, key), opensslOf(false, plain, key));
    ASSERT_EQ(desOf(1, encrypted, key), plain);
  }
}

TEST(DesBlock, ParityBitsAreIgnoredAndOutputMayBeInput) {
  const Block key = blockOf(0x133457799BBCDFF1ULL);
  Block flipped = key;
  // The low bit of each key byte is its parity bit, which DES leaves out of the key schedule, so
  // the result must match the unflipped key's.
  for (auto& byte : flipped) byte ^= 0x01;
  Block inPlace = blockOf(0x0123456789ABCDEFULL);
  // Input and output are the same array, so the block has to be read before the result is stored
  // over it.
  SignDataCipher::desBlock(0, inPlace.data(), flipped.data(), inPlace.data());
  EXPECT_EQ(inPlace, blockOf(0x85E813540F0AB405ULL));
}

}  // namespace
}  // namespace orveka
