#pragma once

#include <optional>
#include <string>

#include "link/pad_model.h"

namespace orveka {

// Port numbers are COM port numbers, 1 to 255; any other number names no port (it is never cut
// to its low bits, which would open some other port).
inline constexpr unsigned kFirstPort = 1;
inline constexpr unsigned kLastPort = 255;

// The port a call opens and the pad it expects there, resolved once above the link from the
// settings (settings/port_resolution.h): the link itself reads no settings.
struct PadPort {
  unsigned number = 0;  // the caller's port number
  // What opens it on this platform; nothing for a number outside 1 to 255 or a port whose
  // setting cannot be used (the link then refuses to open).
  std::optional<std::string> device;
  std::string label;  // the port as messages name it: "COM5 (/dev/ttyUSB0)", or "COM5"
  const PadModelFacts* model = &padModelFacts({});  // the configured model
};

}  // namespace orveka
