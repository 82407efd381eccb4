#include "tool_version.h"

#include "OrvekaSignPad.h"

namespace orveka::signpad {

// The library's own version: signpad is built with it and runs with whichever one is loaded.
std::string toolVersion() {
  return orveka_version();
}

}  // namespace orveka::signpad
