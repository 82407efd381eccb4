#include "evidence_reader.h"

#include <nlohmann/json.hpp>

namespace orveka::evidence {
namespace {

using Json = nlohmann::json;

bool isHex(const std::string& text) {
  return text.size() % 2 == 0 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::optional<EvidenceView> readObject(const Json& record, std::string* error) {
  const auto text = [&](const char* name, std::string* into) {
    const auto found = record.find(name);
    if (found == record.end() || !found->is_string()) {
      *error = std::string("\"") + name + "\" is missing or not a text";
      return false;
    }
    *into = found->get<std::string>();
    return true;
  };
  if (!record.is_object()) {
    *error = "not a JSON object";
    return std::nullopt;
  }
  EvidenceView view;
  std::string kind;
  if (!text("record", &kind)) return std::nullopt;
  if (kind != "orveka-signature-evidence") {
    *error = "not a signature evidence record";
    return std::nullopt;
  }
  const auto version = record.find("version");
  if (version == record.end() || !version->is_number_integer() || *version != 1) {
    *error = "not a record of version 1";
    return std::nullopt;
  }
  view.version = 1;
  std::string signData;
  std::string trailer;
  if (!text("library", &view.library) || !text("amountLine", &view.amountLine) ||
      !text("padSerial", &view.padSerial) || !text("signData", &signData) ||
      !text("signTrailer", &trailer) || !text("captureStart", &view.captureStart) ||
      !text("captureEnd", &view.captureEnd)) {
    return std::nullopt;
  }
  if (!isHex(signData) || !isHex(trailer)) {
    *error = "the sign data or the trailer is not hexadecimal";
    return std::nullopt;
  }
  view.signDataBytes = signData.size() / 2;
  const auto document = record.find("document");
  if (document == record.end() || !(document->is_null() || document->is_object())) {
    *error = "\"document\" is missing or neither null nor an object";
    return std::nullopt;
  }
  if (document->is_object()) {
    const auto algorithm = document->find("algorithm");
    const auto digest = document->find("digest");
    if (algorithm == document->end() || digest == document->end() || !algorithm->is_string() ||
        !digest->is_string()) {
      *error = "the document has no algorithm or digest";
      return std::nullopt;
    }
    view.digestAlgorithm = algorithm->get<std::string>();
    view.digestHex = digest->get<std::string>();
    const std::size_t expected = view.digestAlgorithm == "sha256"   ? 64
                                 : view.digestAlgorithm == "sha512" ? 128
                                                                    : 0;
    if (expected == 0 || view.digestHex.size() != expected || !isHex(view.digestHex)) {
      *error = "the document's digest is not a sha256 or sha512 one";
      return std::nullopt;
    }
  }
  const auto strokes = record.find("strokes");
  if (strokes == record.end() || !strokes->is_array()) {
    *error = "\"strokes\" is missing or not a list";
    return std::nullopt;
  }
  for (const Json& stroke : *strokes) {
    const auto points = stroke.is_object() ? stroke.find("points") : stroke.end();
    if (points == stroke.end() || !points->is_array() || points->empty()) {
      *error = "a stroke without points";
      return std::nullopt;
    }
    auto& read = view.strokes.emplace_back();
    for (const Json& point : *points) {
      const auto number = [&](const char* name, std::int64_t most) -> std::optional<std::int64_t> {
        const auto found = point.is_object() ? point.find(name) : point.end();
        if (found == point.end() || !found->is_number_integer()) return std::nullopt;
        const auto value = found->get<std::int64_t>();
        if (value < 0 || value > most) return std::nullopt;
        return value;
      };
      const auto x = number("x", 255);
      const auto y = number("y", 255);
      const auto time = number("time", 4294967295LL);
      if (!x || !y || !time) {
        *error = "a point without x, y and time in range";
        return std::nullopt;
      }
      read.push_back(
          {static_cast<int>(*x), static_cast<int>(*y), static_cast<std::uint32_t>(*time)});
    }
  }
  const auto png = record.find("png");
  if (png == record.end() || !(png->is_null() || png->is_string())) {
    *error = "\"png\" is missing or neither null nor a text";
    return std::nullopt;
  }
  view.hasPicture = png->is_string();
  return view;
}

}  // namespace

std::optional<EvidenceView> readEvidenceRecord(const std::string& text, std::string* error) {
  const Json record = Json::parse(text, nullptr, false);
  if (record.is_discarded()) {
    *error = "not JSON";
    return std::nullopt;
  }
  return readObject(record, error);
}

}  // namespace orveka::evidence
