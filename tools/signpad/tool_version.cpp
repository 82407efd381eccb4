#include "tool_version.h"

namespace orveka::signpad {

std::string toolVersion() {
  return ORVEKA_SIGNPAD_VERSION;
}

}  // namespace orveka::signpad
