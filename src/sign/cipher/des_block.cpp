/*
 * Runs DES on single 8-byte blocks with a key schedule prepared beforehand. The constructor turns
 * the key into 16 subkeys, and run takes a block through the initial permutation, 16 rounds that
 * each mix one half into the other, and the final permutation. Both directions share run and
 * differ only in the order of the subkeys. The S-boxes and permutation P are merged into one table
 * at compile time, so a round costs eight lookups. After construction the subkeys are only read
 * until the destructor wipes them.
 */
#include "sign/cipher/des_block.h"

#include "base/secure_wipe.h"

namespace orveka {
namespace {

// Tables as published: each entry names the input bit (1 = most significant) that becomes the
// next output bit.
constexpr std::uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

// Undoes kInitialPermutation: that table moves input bit 1 to place 40, and the first entry here,
// 40, brings it back to place 1.
constexpr std::uint8_t kFinalPermutation[64] = {
    40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};

constexpr std::uint8_t kPermutationP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                            26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                            3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

// Bits 8, 16 and so on up to 64, the lowest bit of each key byte, do not appear, which is how the
// parity bits drop out. The first 28 entries fill half C, the last 28 half D.
constexpr std::uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// The first 24 entries pick from bits 1 to 28 (half C) and the last 24 from bits 29 to 56 (half
// D), so the halves must be joined with C on top.
constexpr std::uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, so after round 16 both halves are back where they started.
constexpr std::uint8_t kLeftShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each box is four rows of 16 laid end to end, indexed as row * 16 + column.
constexpr std::uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Output bit i of `count` bits takes input bit table[i] of an `inputBits`-wide value.
constexpr std::uint64_t permute(std::uint64_t input, const std::uint8_t* table, int count,
                                int inputBits) {
  std::uint64_t out = 0;
  for (int i = 0; i < count; ++i) {
    // Table entries count from 1 at the top, so they must lie between 1 and inputBits. Entry 58 of
    // a 64-bit value is read with a shift of 6.
    out = (out << 1) | ((input >> (inputBits - table[i])) & 1U);
  }
  return out;
}

// S-box i and permutation P in one lookup: the 6 expanded bits in, P's 32 bits out.
using SpTable = std::array<std::array<std::uint32_t, 64>, 8>;

constexpr SpTable buildSpTable() {
  SpTable table{};
  for (int box = 0; box < 8; ++box) {
    for (unsigned v = 0; v < 64; ++v) {
      // The outer two of the six bits choose the row, the inner four the column. For v = 27
      // (011011) the row is 1 and the column 13, which in the first box gives 5.
      const unsigned row = ((v >> 4) & 2U) | (v & 1U);
      const unsigned column = (v >> 1) & 0xFU;
      const std::uint64_t nibble = kSBoxes[box][row * 16 + column];
      // Box 0 fills the top four bits and box 7 the lowest four, the places P expects its input
      // in.
      const std::uint64_t placed = nibble << (28 - 4 * box);
      table[static_cast<std::size_t>(box)][v] =
          static_cast<std::uint32_t>(permute(placed, kPermutationP, 32, 32));
    }
  }
  return table;
}

// As a constexpr object this is computed by the compiler, so no first use has to build it and
// threads can share it freely.
constexpr SpTable kSpTable = buildSpTable();

// The round function: expands R to 48 bits, mixes in the subkey and passes the result through the
// S-boxes and P.
std::uint32_t feistel(std::uint32_t right, std::uint64_t subkey) {
  // Expansion E as a sliding window over R with its last bit in front and its first bit behind.
  const std::uint64_t wrapped = (static_cast<std::uint64_t>(right & 1U) << 33) |
                                (static_cast<std::uint64_t>(right) << 1) | (right >> 31);
  std::uint32_t out = 0;
  for (int box = 0; box < 8; ++box) {
    const unsigned shift = static_cast<unsigned>(28 - 4 * box);
    const unsigned keyShift = static_cast<unsigned>(42 - 6 * box);
    // The windows are six bits wide but step by four, so neighbours share two bits of R; the
    // subkey is cut into separate groups of six. Box 0 uses shifts 28 and 42, box 7 uses 0 and 0.
    const auto six = static_cast<std::size_t>(((wrapped >> shift) ^ (subkey >> keyShift)) & 0x3FU);
    // P sends each box's four bits to places no other box uses, so OR joins the eight results
    // without overlap.
    out |= kSpTable[static_cast<std::size_t>(box)][six];
  }
  return out;
}

// Reads exactly 8 bytes. The first byte ends up on top, which makes bit 1 of the tables the top
// bit of the value whatever the machine's byte order.
std::uint64_t loadBig(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
  return value;
}

void storeBig(std::uint64_t value, std::uint8_t* bytes) {
  // The index is unsigned, so it is tested before it is lowered; the loop ends after byte 0.
  for (std::size_t i = 8; i-- > 0;) {
    bytes[i] = static_cast<std::uint8_t>(value & 0xFFU);
    value >>= 8;
  }
}

// `half` must have no bits above the low 28. Rotating 0x8000001 by 1 gives 0x0000003: the top bit
// comes round to the bottom and the mask drops its shifted copy.
std::uint32_t rotateLeft28(std::uint32_t half, unsigned by) {
  return ((half << by) | (half >> (28 - by))) & 0x0FFFFFFFU;
}

}  // namespace

// Reads 8 key bytes and keeps no pointer to them, so the caller may wipe its key afterwards.
DesKeySchedule::DesKeySchedule(const std::uint8_t* key) {
  std::uint64_t bits = loadBig(key);
  std::uint64_t chosen = permute(bits, kPermutedChoice1, 56, 64);
  std::uint32_t c = static_cast<std::uint32_t>(chosen >> 28) & 0x0FFFFFFFU;
  std::uint32_t d = static_cast<std::uint32_t>(chosen) & 0x0FFFFFFFU;
  for (std::size_t round = 0; round < 16; ++round) {
    // The rotations build on each other from round to round, so the subkeys have to be made in
    // order even though decryption uses them backwards.
    c = rotateLeft28(c, kLeftShifts[round]);
    d = rotateLeft28(d, kLeftShifts[round]);
    const std::uint64_t joined = (static_cast<std::uint64_t>(c) << 28) | d;
    subkeys_[round] = permute(joined, kPermutedChoice2, 48, 56);
  }
  secureWipe(&bits, sizeof bits);
  secureWipe(&chosen, sizeof chosen);
  secureWipe(&c, sizeof c);
  secureWipe(&d, sizeof d);
}

DesKeySchedule::~DesKeySchedule() {
  // Copying is deleted in the class, so no second schedule copied from this one can outlive the
  // wipe.
  secureWipe(subkeys_.data(), sizeof subkeys_);
}

void DesKeySchedule::run(const std::uint8_t* in, std::uint8_t* out, bool decrypting) const {
  // The whole block is read here before anything is stored, which is what lets `out` be `in`.
  const std::uint64_t permuted = permute(loadBig(in), kInitialPermutation, 64, 64);
  std::uint32_t left = static_cast<std::uint32_t>(permuted >> 32);
  std::uint32_t right = static_cast<std::uint32_t>(permuted);
  for (std::size_t round = 0; round < 16; ++round) {
    // Each round XORs in a value that the same subkey produces again, so taking the subkeys from
    // last to first undoes the rounds one by one.
    const std::uint64_t subkey = subkeys_[decrypting ? 15 - round : round];
    const std::uint32_t next = left ^ feistel(right, subkey);
    left = right;
    right = next;
  }
  // The halves are not exchanged after the last round: R16 comes first.
  const std::uint64_t preOutput = (static_cast<std::uint64_t>(right) << 32) | left;
  storeBig(permute(preOutput, kFinalPermutation, 64, 64), out);
}

}  // namespace orveka
