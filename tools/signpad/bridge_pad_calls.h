#pragma once

#include <filesystem>
#include <string>

#include "pad_calls.h"

namespace orveka::signpad {

// The library's exports behind the bridge: each method's export called as signpad's own
// commands call it, its outputs for the client and masked for the log. The signature's BMP and
// the picture for qr pass through files in `scratch`, a folder of this user's alone.
class LibraryPadCalls : public bridge::PadCalls {
 public:
  explicit LibraryPadCalls(std::filesystem::path scratch);
  std::string version() override;
  bridge::CallOutcome run(const bridge::PadRequest& request,
                          const bridge::EventSink& onEvent) override;
  int cancel() override;

 private:
  std::filesystem::path scratch_;
};

// A new folder for the bridge's passing files, readable by this user only; empty on failure.
std::filesystem::path makeScratchFolder(std::string* error);

}  // namespace orveka::signpad
