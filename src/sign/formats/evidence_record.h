#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sign/formats/sign_strokes.h"

namespace orveka {

// The record's shape; docs/evidence.md and docs/evidence.schema.json describe this version.
inline constexpr int kEvidenceRecordVersion = 1;

// The digest of the document a signature was given for, as the caller computed it.
struct DocumentDigest {
  std::string algorithm;  // "sha256" or "sha512"
  std::vector<std::uint8_t> digest;
};

// Everything the record tells about one signature. No key and no PIN has a place here.
struct EvidenceFacts {
  std::string_view libraryVersion;
  const DocumentDigest* document = nullptr;  // none bound
  std::string_view amountLine;               // UTF-8, as the pad showed it
  std::span<const std::uint8_t> padSerial;
  std::span<const std::uint8_t> signData;
  std::span<const std::uint8_t> signTrailer;
  std::int64_t captureStartMs = 0;  // UTC, ms since 1970-01-01; points count from here
  std::int64_t captureEndMs = 0;
  std::span<const PenSample> strokes;
  std::span<const std::uint8_t> png;  // empty: no picture
};

// The signature as one evidence record: UTF-8 JSON, one object, members in a fixed order, no
// white space. Its room is taken once, so no partial copy is left in freed memory.
std::string evidenceRecord(const EvidenceFacts& facts);

// "2027-01-04T09:55:32.125Z" for a time in ms since 1970-01-01 UTC (proleptic Gregorian,
// years 0000 to 9999; a time outside them is clamped).
std::string isoUtcTime(std::int64_t msSinceEpoch);

}  // namespace orveka
