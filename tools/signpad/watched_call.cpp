#include "watched_call.h"

#include <fstream>
#include <iterator>

namespace orveka::signpad {

// The library of this build has no event handler and no wait limit yet: the call runs as it
// always has.
WatchedCall::WatchedCall(const bridge::EventSink& /*onEvent*/, int /*waitLimitMs*/) {}

WatchedCall::~WatchedCall() = default;

SignatureData lastSignature(const std::string& bmpFile) {
  SignatureData data;
  std::ifstream in(bmpFile, std::ios::binary);
  if (in) data.bmp.assign(std::istreambuf_iterator<char>(in), {});
  return data;
}

}  // namespace orveka::signpad
