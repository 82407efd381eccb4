#include "serial_ports.h"

namespace orveka::signpad {

// Windows has no pseudo-terminals for the tool to follow.
std::string pseudoTerminalServer(const std::string&) {
  return {};
}

}  // namespace orveka::signpad
