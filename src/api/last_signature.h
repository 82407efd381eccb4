#pragma once

#include "sign/captured_signature.h"

namespace orveka {

// The signature as data that orveka_last_signature hands out: the last one captured on each
// calling thread, kept only in memory until that thread's next call of an export.
//
// Keeps `signature` for this thread (the source is wiped), with the document bound to it.
void keepLastSignature(CapturedSignature& signature);
// Wipes and forgets this thread's signature.
void clearLastSignature();
// orveka_last_signature: the whole length of the format's bytes (copied when `out` holds them),
// ORVEKA_NO_SIGNATURE when there are none, ORVEKA_REQUEST_FAILED for an unknown format or a
// negative size.
int copyLastSignature(int format, void* out, int size);

}  // namespace orveka
