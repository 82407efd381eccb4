/*
 * Keeps the last captured signature of each thread in memory and hands it out in one of five
 * formats. keepLastSignature fills the calling thread's entry, copyLastSignature finds that entry
 * and encodes it afresh on each call, and clearLastSignature drops it. One mutex guards the map
 * and is held while a signature is encoded, so another thread's call waits for that long.
 */
#include "api/last_signature.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "OrvekaSignPad.h"
#include "api/document_binding.h"
#include "base/cp949_text.h"
#include "base/secure_wipe.h"
#include "sign/bitmap/sign_bitmap_writer.h"
#include "sign/formats/evidence_record.h"
#include "sign/formats/png_encoder.h"
#include "sign/formats/points_json_encoder.h"
#include "sign/formats/svg_encoder.h"

namespace orveka {
namespace {

// One entry per thread that captured a signature, in a map rather than in thread-local storage:
// nothing has to run when a thread ends or the library is unloaded while threads live on. A
// thread that ends without another call leaves its entry until the library goes.
struct Store {
  std::mutex mutex;
  std::map<std::thread::id, CapturedSignature> signatures;
  ~Store() {
    // Runs before the map frees its entries, so signatures still held are wiped and not merely
    // released.
    for (auto& [thread, signature] : signatures) signature.wipe();
  }
};

Store& store() {
  // Built on first use, which the language makes safe when several threads arrive at once.
  static Store kept;
  return kept;
}

std::string evidenceOf(const CapturedSignature& signature) {
  const CaptureContext& context = signature.context;
  std::vector<std::uint8_t> png;
  // Without a picture the PNG stays empty and the record is still made from the other facts.
  if (signature.picture.has_value()) png = pngOfRowImage(*signature.picture);
  std::string amountLine = cp949ToUtf8(std::span(
      reinterpret_cast<const std::uint8_t*>(context.amountLine.data()), context.amountLine.size()));
  EvidenceFacts facts;
  facts.libraryVersion = ORVEKA_VERSION_STRING;
  // Points into the signature, not at a copy, so the facts must not outlive it; null when no
  // document was bound.
  facts.document = context.document.has_value() ? &*context.document : nullptr;
  facts.amountLine = amountLine;
  facts.padSerial = context.padSerial;
  facts.signData = context.signData;
  facts.signTrailer = context.signTrailer;
  facts.captureStartMs = context.startMs;
  facts.captureEndMs = context.endMs;
  facts.strokes = signature.strokes;
  facts.png = png;
  std::string record = evidenceRecord(facts);
  // Wiped only after evidenceRecord has used them.
  secureWipe(png.data(), png.size());
  secureWipe(amountLine);
  return record;
}

// Empty when a picture format is asked of a signature without a picture; SVG, points and evidence
// do not need one. The caller reports that as ORVEKA_NO_SIGNATURE.
std::optional<std::vector<std::uint8_t>> encoded(const CapturedSignature& signature, int format) {
  const auto bytesOf = [](const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  switch (format) {
    case ORVEKA_SIGNATURE_BMP: {
      if (!signature.picture.has_value()) return std::nullopt;
      auto file = SignBitmapWriter::fileBytes(*signature.picture);
      std::vector<std::uint8_t> bytes(file.begin(), file.end());
      // The bytes were copied into the result above, so this second copy is wiped before it is
      // freed.
      secureWipe(file.data(), file.size());
      return bytes;
    }
    case ORVEKA_SIGNATURE_PNG:
      if (!signature.picture.has_value()) return std::nullopt;
      return pngOfRowImage(*signature.picture);
    case ORVEKA_SIGNATURE_SVG: {
      std::string text = svgOfStrokes(signature.strokes);
      std::vector<std::uint8_t> bytes = bytesOf(text);
      secureWipe(text);
      return bytes;
    }
    case ORVEKA_SIGNATURE_POINTS_JSON: {
      std::string text = pointsJsonOfStrokes(signature.strokes);
      std::vector<std::uint8_t> bytes = bytesOf(text);
      secureWipe(text);
      return bytes;
    }
    case ORVEKA_SIGNATURE_EVIDENCE: {
      std::string text = evidenceOf(signature);
      std::vector<std::uint8_t> bytes = bytesOf(text);
      secureWipe(text);
      return bytes;
    }
    default:
      return std::nullopt;
  }
}

bool knownFormat(int format) {
  return format == ORVEKA_SIGNATURE_BMP || format == ORVEKA_SIGNATURE_PNG ||
         format == ORVEKA_SIGNATURE_SVG || format == ORVEKA_SIGNATURE_POINTS_JSON ||
         format == ORVEKA_SIGNATURE_EVIDENCE;
}

}  // namespace

void keepLastSignature(CapturedSignature& signature) {
  Store& kept = store();
  const std::lock_guard lock(kept.mutex);
  // Creates the entry on the thread's first capture and reuses it afterwards.
  CapturedSignature& slot = kept.signatures[std::this_thread::get_id()];
  slot.takeFrom(signature);
  // Set after takeFrom, so the bound document is the one that stays in the slot.
  slot.context.document = takeBoundDocument();
}

void clearLastSignature() {
  Store& kept = store();
  const std::lock_guard lock(kept.mutex);
  const auto found = kept.signatures.find(std::this_thread::get_id());
  if (found == kept.signatures.end()) return;
  // Wiped first, since erase only frees the memory.
  found->second.wipe();
  kept.signatures.erase(found);
}

int copyLastSignature(int format, void* out, int size) {
  // Checked before the lookup, so a bad format is ORVEKA_REQUEST_FAILED even when no signature is
  // kept.
  if (!knownFormat(format) || size < 0) return ORVEKA_REQUEST_FAILED;
  std::optional<std::vector<std::uint8_t>> bytes;
  {
    Store& kept = store();
    const std::lock_guard lock(kept.mutex);
    const auto found = kept.signatures.find(std::this_thread::get_id());
    if (found == kept.signatures.end()) return ORVEKA_NO_SIGNATURE;
    bytes = encoded(found->second, format);
  }
  if (!bytes.has_value()) return ORVEKA_NO_SIGNATURE;
  const int length = static_cast<int>(bytes->size());
  // All or nothing: for 500 bytes and a size of 499 nothing is copied, yet 500 is returned, so a
  // caller can ask for the length first. The entry stays for the next call.
  if (out != nullptr && size >= length) std::memcpy(out, bytes->data(), bytes->size());
  secureWipe(bytes->data(), bytes->size());
  return length;
}

}  // namespace orveka
