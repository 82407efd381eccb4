/*
 * Feeds hand-built payloads to parseSignDataAnswer and checks which it takes and what it reads out
 * of them. The builder states a length apart from the number of sign data bytes it really appends,
 * so a case can make the two disagree. A table pairs each payload with the expected outcome, and
 * one loop checks the serial, the sign data and the optional trailer of those taken.
 */
#include "sign/sign_data_answer.h"
#include "base/pad_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 0xB2 payload: code, 16 serial bytes, the stated length, `carried` sign data bytes, the one
// unnamed byte, then `tail`.
Bytes answer(std::size_t stated, std::size_t carried, const Bytes& tail = {}) {
  Bytes p = {code::kSignData};
  for (int i = 0; i < 16; ++i) p.push_back(static_cast<std::uint8_t>('A' + i));
  // The length goes high byte first: 304 is sent as 0x01 0x30.
  p.push_back(static_cast<std::uint8_t>(stated >> 8));
  p.push_back(static_cast<std::uint8_t>(stated & 0xFF));
  for (std::size_t i = 0; i < carried; ++i) p.push_back(static_cast<std::uint8_t>(i * 7));
  p.push_back(0x00);
  p.insert(p.end(), tail.begin(), tail.end());
  return p;
}

TEST(SignDataAnswer, TakesWhatTheFrameCarriesAndRefusesTheRest) {
  Bytes trailer(32, 0x5A);
  // A full 32 bytes, but the first is 0x03 (ETX), so they count as no trailer while the answer
  // itself is still taken.
  Bytes etxFirst(32, 0x5A);
  etxFirst[0] = 0x03;
  Bytes wrongCode = answer(4, 4);
  wrongCode[0] = 0xB3;
  const struct Case {
    const char* name;
    Bytes payload;
    bool taken;
    std::size_t length;
    bool hasTrailer;
  } cases[] = {
      {"with trailer", answer(304, 304, trailer), true, 304, true},
      {"without trailer", answer(304, 304), true, 304, false},
      {"trailer starting with ETX", answer(40, 40, etxFirst), true, 40, false},
      {"trailer cut short", answer(40, 40, Bytes(31, 0x5A)), true, 40, false},
      {"empty sign data", answer(0, 0), true, 0, false},
      {"longest sign data", answer(1536, 1536), true, 1536, false},
      {"longer than the area", answer(1544, 1544), false, 0, false},
      // The pad's cipher works in 8-byte blocks: no other length is its sign data.
      {"not whole blocks", answer(300, 300, trailer), false, 0, false},
      {"one byte", answer(1, 1), false, 0, false},
      {"stated past the payload", answer(100, 40), false, 0, false},
      {"shorter than its header", Bytes(18, code::kSignData), false, 0, false},
      {"another code", wrongCode, false, 0, false},
      {"nothing", Bytes{}, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parseSignDataAnswer(c.payload);
    // ASSERT leaves the whole test on a mismatch, so an answer that was wrongly refused is not
    // dereferenced below.
    ASSERT_EQ(parsed.has_value(), c.taken);
    if (!c.taken) continue;
    EXPECT_EQ(parsed->serial[0], 'A');
    EXPECT_EQ(parsed->serial[15], 'P');
    ASSERT_EQ(parsed->signData.size(), c.length);
    // The builder's second byte is 1 * 7; empty sign data has no such byte to look at.
    if (c.length > 1) {
      EXPECT_EQ(parsed->signData[1], 7);
    }
    EXPECT_EQ(parsed->trailer.has_value(), c.hasTrailer);
    if (c.hasTrailer) {
      EXPECT_EQ((*parsed->trailer)[31], 0x5A);
    }
  }
}

}  // namespace
}  // namespace orveka
