#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "evidence_reader.h"

namespace orveka::evidence {

// Where the signature goes: a page (from 1) and a rectangle in its default user space (points).
struct SignaturePlace {
  int page = 1;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The file name the record is embedded under (sealed: the CMS envelope under the second name).
inline constexpr const char* kRecordFileName = "signature-evidence.json";
inline constexpr const char* kSealedRecordFileName = "signature-evidence.p7m";

// An incremental update of `pdf` (the bytes to append to it, the original left as it is): a
// stamp annotation on the page whose appearance draws `strokes` as vector paths in the
// rectangle, and `embedded` (the record, or its envelope when `sealed`) as an embedded file that
// also states how long the document it belongs to was. qpdf reads the document; Linux only.
// False with `error` for a document qpdf cannot read, no such page, or an empty rectangle.
// Room for a PDF signature over the whole file in the update (a signature field, its value's
// /ByteRange and /Contents left as placeholders): where they are in the update's bytes.
struct SignatureRoom {
  static constexpr std::size_t kContentsBytes = 12 * 1024;  // the CMS signature's room, in bytes
  std::size_t byteRangeAt = 0;  // "[0 0000000000 0000000000 0000000000]"
  std::size_t contentsAt = 0;   // "<" + 2 * kContentsBytes zeros + ">"
};
bool signatureUpdate(const std::vector<std::uint8_t>& pdf, const SignaturePlace& place,
                     const std::vector<std::vector<RecordPoint>>& strokes,
                     const std::vector<std::uint8_t>& embedded, bool sealed,
                     std::vector<std::uint8_t>* update, std::string* error,
                     SignatureRoom* room = nullptr);

// What a signed PDF holds of its signature, for verifying it: the embedded record (or envelope)
// with the length of the document before the update, and the appearance drawn with its form's
// size.
struct EmbeddedSignature {
  std::vector<std::uint8_t> embedded;
  bool sealed = false;
  std::size_t signedLength = 0;
  std::string drawing;
  double width = 0;
  double height = 0;
  // The PDF signature of the field, when there is one: its byte range and CMS signature.
  std::vector<long long> byteRange;
  std::string signature;
};
std::optional<EmbeddedSignature> findSignature(const std::vector<std::uint8_t>& pdf,
                                               std::string* error);

}  // namespace orveka::evidence
