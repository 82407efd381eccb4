#pragma once

#include <string>

#include "pad_calls.h"

namespace orveka::signpad {

// What a call gives besides its result when the library has the 0.3 exports: its events as
// they happen, a bound on the wait for the customer, and the signature as data. The one place
// the bridge meets them.
class WatchedCall {
 public:
  // From now until the object goes: the events of this process's calls go to `onEvent`, and
  // every wait for the customer is bounded by `waitLimitMs` (0: none).
  WatchedCall(const bridge::EventSink& onEvent, int waitLimitMs);
  ~WatchedCall();
  WatchedCall(const WatchedCall&) = delete;
  WatchedCall& operator=(const WatchedCall&) = delete;
};

// The last signature captured on this thread, in the formats the library gives; the BMP read
// from `bmpFile` when the library gives none in memory. Empty strings for formats not given.
struct SignatureData {
  std::string bmp;
  std::string png;
  std::string svg;
  std::string points;    // JSON
  std::string evidence;  // JSON, the evidence record
};
SignatureData lastSignature(const std::string& bmpFile);

}  // namespace orveka::signpad
