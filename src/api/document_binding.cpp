#include "api/document_binding.h"

#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "OrvekaSignPad.h"

namespace orveka {
namespace {

// As the kept signatures: a map, not thread-local storage, so that nothing runs when a thread ends.
struct Bindings {
  std::mutex mutex;
  std::map<std::thread::id, DocumentDigest> documents;
};

Bindings& bindings() {
  static Bindings kept;
  return kept;
}

// The digest size of a known algorithm; 0 for any other. The name is compared byte by byte up
// to its NUL, so a text of any length is read no further than the first difference.
int digestSize(const char* algorithm) {
  if (std::strncmp(algorithm, "sha256", 7) == 0) return 32;
  if (std::strncmp(algorithm, "sha512", 7) == 0) return 64;
  return 0;
}

}  // namespace

int bindDocument(const char* algorithm, const unsigned char* digest, int size) {
  // A refused binding must not leave an earlier document to be stated for the next signature.
  takeBoundDocument();
  if (algorithm == nullptr || digest == nullptr) return ORVEKA_REQUEST_FAILED;
  const int expected = digestSize(algorithm);
  if (expected == 0 || size != expected) return ORVEKA_REQUEST_FAILED;
  DocumentDigest document{algorithm, std::vector<std::uint8_t>(digest, digest + size)};
  Bindings& kept = bindings();
  const std::lock_guard lock(kept.mutex);
  kept.documents[std::this_thread::get_id()] = std::move(document);
  return ORVEKA_OK;
}

std::optional<DocumentDigest> takeBoundDocument() {
  Bindings& kept = bindings();
  const std::lock_guard lock(kept.mutex);
  const auto found = kept.documents.find(std::this_thread::get_id());
  if (found == kept.documents.end()) return std::nullopt;
  std::optional<DocumentDigest> taken = std::move(found->second);
  kept.documents.erase(found);
  return taken;
}

}  // namespace orveka
