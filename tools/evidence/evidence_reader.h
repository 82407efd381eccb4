#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orveka::evidence {

// An evidence record as read back (docs/evidence.md, version 1), for showing and checking it.
struct RecordPoint {
  int x = 0;
  int y = 0;
  std::uint32_t time = 0;
};
struct EvidenceView {
  int version = 0;
  std::string library;
  std::string digestAlgorithm;  // empty: no document bound
  std::string digestHex;
  std::string amountLine;
  std::string padSerial;
  std::string captureStart;
  std::string captureEnd;
  std::vector<std::vector<RecordPoint>> strokes;
  std::size_t signDataBytes = 0;
  bool hasPicture = false;
};

// Reads a record: nullopt with `error` saying what is wrong when the text is no JSON, is not a
// record of version 1, or a member is missing or of the wrong kind. Pure: takes any bytes.
std::optional<EvidenceView> readEvidenceRecord(const std::string& text, std::string* error);

}  // namespace orveka::evidence
