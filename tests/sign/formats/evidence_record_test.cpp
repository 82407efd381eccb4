// The evidence record's encoder read back by an independent JSON parser: every member in its
// place, texts and bytes escaped so that they read back exactly, the UTC times and base64 by
// their standards' own examples.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sign/formats/base64_text.h"
#include "sign/formats/evidence_record.h"
#include "sign/formats/signature_readers.h"

namespace orveka::test {
namespace {

// Also checks that base64Length predicts the size actually appended, for every text encoded
// through this helper.
std::string base64Of(const std::string& text) {
  std::string out;
  appendBase64(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), out);
  EXPECT_EQ(out.size(), base64Length(text.size()));
  return out;
}

std::string repeated(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += part;
  return out;
}

TEST(EvidenceRecord, Base64AndUtcTimesFollowTheirStandards) {
  // RFC 4648's test vectors: every length modulo 3.
  const std::pair<const char*, const char*> base64[] = {{"", ""},
                                                        {"f", "Zg=="},
                                                        {"fo", "Zm8="},
                                                        {"foo", "Zm9v"},
                                                        {"foob", "Zm9vYg=="},
                                                        {"fooba", "Zm9vYmE="},
                                                        {"foobar", "Zm9vYmFy"},
                                                        {"\xff\xfe\xfd", "//79"}};
  // The last row covers bytes above 0x7F: FF FE FD splits into the six-bit values 63, 63, 59 and
  // 61, which are "//79". Sign-extending a byte would spoil it.
  for (const auto& [text, encoded] : base64) EXPECT_EQ(base64Of(text), encoded) << text;

  // Times before 1970 must round down, not toward zero: -1 ms is the last millisecond of 1969.
  // Each clamped row lies one millisecond outside the range of four-digit years.
  const std::pair<long long, const char*> times[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {951782400000, "2000-02-29T00:00:00.000Z"},   // a leap day of a year divisible by 400
      {4107542400000, "2100-03-01T00:00:00.000Z"},  // 2100 is no leap year
      {1799056532125, "2027-01-04T09:55:32.125Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {253402300800000, "9999-12-31T23:59:59.999Z"},  // clamped
      {-62167219200001, "0000-01-01T00:00:00.000Z"},  // clamped
  };
  for (const auto& [ms, text] : times) EXPECT_EQ(isoUtcTime(ms), text) << ms;
}

TEST(EvidenceRecord, EveryMemberReadsBackExactly) {
  // Mixes the bytes an encoder may get wrong: a quote, a backslash, a NUL that must not end the
  // text, control characters and a value above 0x7F.
  const std::vector<std::uint8_t> serial = {'S', 'N', '"', '\\', 0x00, 0x1F, 0x7F, 0xFF,
                                            '0', '1', '2', '3',  '4',  '5',  '6',  '7'};
  const std::vector<std::uint8_t> signData = {0x00, 0x9A, 0xFF, 0x10};
  const std::vector<std::uint8_t> trailer(32, 0xAB);
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3};
  // The flag marks the first point of a stroke, so these three points read back as two strokes.
  // The last time is the largest 32-bit unsigned value and would turn negative in a signed 32-bit
  // field.
  const SignStrokes strokes = {{1, 2, true, 300}, {3, 4, false, 305}, {255, 0, true, 4294967295U}};
  const DocumentDigest document{"sha256", std::vector<std::uint8_t>(32, 0x5C)};
  EvidenceFacts facts;
  facts.libraryVersion = "0.4.0";
  // Facts holds a pointer to the local document, which must stay alive until the record has been
  // built.
  facts.document = &document;
  facts.amountLine = "\xea\xb8\x88\xec\x95\xa1 \"50\"\n\xec\x9b\x90";  // 금액 "50"\n원
  facts.padSerial = serial;
  facts.signData = signData;
  facts.signTrailer = trailer;
  facts.captureStartMs = 1799056532125;
  facts.captureEndMs = 1799056534000;
  facts.strokes = strokes;
  facts.png = png;

  const std::string text = evidenceRecord(facts);
  const nlohmann::json record = nlohmann::json::parse(text);
  const std::vector<std::string> order = {"record",       "version",    "library",  "document",
                                          "amountLine",   "padSerial",  "signData", "signTrailer",
                                          "captureStart", "captureEnd", "width",    "height",
                                          "strokes",      "png"};
  // The text, not the parsed object (which sorts its keys), gives the members' order.
  for (const std::string& key : order) {
    // Presence is checked separately because find returns npos, the largest value, for a missing
    // key, and the order check below would then accept a missing last member.
    EXPECT_NE(text.find("\"" + key + "\":"), std::string::npos) << key;
  }
  for (std::size_t i = 1; i < order.size(); ++i) {
    EXPECT_LT(text.find("\"" + order[i - 1] + "\":"), text.find("\"" + order[i] + "\":"));
  }
  // With every listed key found, an equal count rules out extra top-level members.
  EXPECT_EQ(record.size(), order.size());
  EXPECT_EQ(record["record"], "orveka-signature-evidence");
  EXPECT_EQ(record["version"], 1);
  EXPECT_EQ(record["library"], "0.4.0");
  EXPECT_EQ(record["document"]["algorithm"], "sha256");
  EXPECT_EQ(record["document"]["digest"], repeated("5c", 32));
  // The parser has already undone the escapes, so the quotes, the newline and the Korean text must
  // match the original bytes.
  EXPECT_EQ(record["amountLine"], std::string(facts.amountLine));
  // Each serial byte is the code point of its value.
  const std::string serialUtf8 = record["padSerial"];
  std::string expectedSerial;
  for (const std::uint8_t b : serial) {
    if (b < 0x80) {
      expectedSerial += static_cast<char>(b);
    } else {
      // Values from 0x80 up take two UTF-8 bytes, the top two bits in the first and the low six in
      // the second: 0xFF becomes 0xC3 0xBF.
      expectedSerial += static_cast<char>(0xC0 | b >> 6);
      expectedSerial += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  EXPECT_EQ(serialUtf8, expectedSerial);
  // Each byte gives two lower-case digits, so the leading 0x00 must appear as "00" and not be
  // dropped.
  EXPECT_EQ(record["signData"], "009aff10");
  EXPECT_EQ(record["signTrailer"], repeated("ab", 32));
  EXPECT_EQ(record["captureStart"], "2027-01-04T09:55:32.125Z");
  EXPECT_EQ(record["captureEnd"], "2027-01-04T09:55:34.000Z");
  EXPECT_EQ(record["width"], 128);
  EXPECT_EQ(record["height"], 64);
  std::string why;
  // jsonStrokes accepts an object with exactly these three keys, so the strokes are wrapped again
  // without the record's other members.
  const nlohmann::json pointsOnly = {
      {"width", 128}, {"height", 64}, {"strokes", record["strokes"]}};
  const auto read = jsonStrokes(pointsOnly.dump(), &why);
  // Must be an ASSERT, since the next line dereferences the result.
  ASSERT_TRUE(read.has_value()) << why;
  EXPECT_EQ(*read, (ReadStrokes{{{1, 2, 300}, {3, 4, 305}}, {{255, 0, 4294967295LL}}}));
  // Seven bytes are two groups of three and one left over, hence 12 characters ending in two
  // padding signs.
  EXPECT_EQ(record["png"], "iVBORwECAw==");

  // No document, no picture, no points.
  facts.document = nullptr;
  // An empty picture must be written as null, not as an empty string, while empty strokes stay an
  // empty array. The other facts keep their earlier values.
  facts.png = {};
  facts.strokes = {};
  const nlohmann::json bare = nlohmann::json::parse(evidenceRecord(facts));
  EXPECT_TRUE(bare["document"].is_null());
  EXPECT_TRUE(bare["png"].is_null());
  EXPECT_EQ(bare["strokes"], nlohmann::json::array());
}

}  // namespace
}  // namespace orveka::test
