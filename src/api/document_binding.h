#pragma once

#include <optional>

#include "sign/formats/evidence_record.h"

namespace orveka {

// The document a caller bound to its thread's next signature call (orveka_bind_document), one
// per thread, kept only in memory.
//
// orveka_bind_document: ORVEKA_OK with the digest kept for this thread, or ORVEKA_REQUEST_FAILED
// for a bad argument, with none kept.
int bindDocument(const char* algorithm, const unsigned char* digest, int size);
// This thread's binding, handed over once (and then gone).
std::optional<DocumentDigest> takeBoundDocument();

}  // namespace orveka
