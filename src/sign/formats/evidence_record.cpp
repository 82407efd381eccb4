#include "sign/formats/evidence_record.h"

#include <algorithm>

#include "sign/formats/base64_text.h"
#include "sign/formats/points_json_encoder.h"

namespace orveka {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void appendHex(std::span<const std::uint8_t> bytes, std::string& out) {
  for (const std::uint8_t b : bytes) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
  }
}

void appendEscapedByte(std::uint8_t b, std::string& out) {
  out += "\\u00";
  out += kHexDigits[b >> 4];
  out += kHexDigits[b & 15];
}

// A UTF-8 text as a JSON string: quotes, backslashes and control bytes escaped, the rest as is.
void appendText(std::string_view text, std::string& out) {
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b == 0x7F) {
      appendEscapedByte(b, out);
    } else {
      out += c;
    }
  }
  out += '"';
}

// Bytes that are meant as ASCII text but may hold anything (the pad's serial number): each byte
// outside printable ASCII is escaped as the code point of the same value, so every byte reads
// back exactly.
void appendByteText(std::span<const std::uint8_t> bytes, std::string& out) {
  out += '"';
  for (const std::uint8_t b : bytes) {
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b < 0x20 || b > 0x7E) {
      appendEscapedByte(b, out);
    } else {
      out += static_cast<char>(b);
    }
  }
  out += '"';
}

void appendDigits(unsigned value, int width, std::string& out) {
  char digits[8];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<std::size_t>(width));
}

std::size_t roomFor(const EvidenceFacts& facts) {
  constexpr std::size_t kFixed = 512;  // the member names and numbers, two times, the frames
  constexpr std::size_t kEscaped = 6;  // \u00XX
  return kFixed + facts.libraryVersion.size() * kEscaped + facts.amountLine.size() * kEscaped +
         facts.padSerial.size() * kEscaped +
         2 * (facts.signData.size() + facts.signTrailer.size()) +
         (facts.document != nullptr
              ? 2 * facts.document->digest.size() + facts.document->algorithm.size() * kEscaped
              : 0) +
         facts.strokes.size() * kStrokeListPointRoom + base64Length(facts.png.size());
}

}  // namespace

std::string isoUtcTime(std::int64_t msSinceEpoch) {
  // 0000-01-01 and 9999-12-31T23:59:59.999 in ms since 1970.
  constexpr std::int64_t kFirst = -62167219200000;
  constexpr std::int64_t kLast = 253402300799999;
  const std::int64_t ms = std::clamp(msSinceEpoch, kFirst, kLast);
  std::int64_t days = ms / 86400000;
  std::int64_t inDay = ms % 86400000;
  if (inDay < 0) {
    inDay += 86400000;
    --days;
  }
  // Days since 1970-01-01 to a civil date, counting in 400-year eras from 0000-03-01.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  std::string out;
  out.reserve(24);
  appendDigits(static_cast<unsigned>(year), 4, out);
  out += '-';
  appendDigits(static_cast<unsigned>(month), 2, out);
  out += '-';
  appendDigits(static_cast<unsigned>(day), 2, out);
  out += 'T';
  appendDigits(static_cast<unsigned>(inDay / 3600000), 2, out);
  out += ':';
  appendDigits(static_cast<unsigned>(inDay / 60000 % 60), 2, out);
  out += ':';
  appendDigits(static_cast<unsigned>(inDay / 1000 % 60), 2, out);
  out += '.';
  appendDigits(static_cast<unsigned>(inDay % 1000), 3, out);
  out += 'Z';
  return out;
}

std::string evidenceRecord(const EvidenceFacts& facts) {
  std::string out;
  out.reserve(roomFor(facts));
  out += "{\"record\":\"orveka-signature-evidence\",\"version\":";
  out += std::to_string(kEvidenceRecordVersion);
  out += ",\"library\":";
  appendText(facts.libraryVersion, out);
  out += ",\"document\":";
  if (facts.document == nullptr) {
    out += "null";
  } else {
    out += "{\"algorithm\":";
    appendText(facts.document->algorithm, out);
    out += ",\"digest\":\"";
    appendHex(facts.document->digest, out);
    out += "\"}";
  }
  out += ",\"amountLine\":";
  appendText(facts.amountLine, out);
  out += ",\"padSerial\":";
  appendByteText(facts.padSerial, out);
  out += ",\"signData\":\"";
  appendHex(facts.signData, out);
  out += "\",\"signTrailer\":\"";
  appendHex(facts.signTrailer, out);
  out += "\",\"captureStart\":\"";
  out += isoUtcTime(facts.captureStartMs);
  out += "\",\"captureEnd\":\"";
  out += isoUtcTime(facts.captureEndMs);
  out += "\",\"width\":128,\"height\":64,\"strokes\":";
  appendStrokeList(facts.strokes, out);
  out += ",\"png\":";
  if (facts.png.empty()) {
    out += "null";
  } else {
    out += '"';
    appendBase64(facts.png, out);
    out += '"';
  }
  out += '}';
  return out;
}

}  // namespace orveka
