// The bridge's pad port setting (Bridge-PadPort) as stored by anyone who can write settings.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pad_port_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<int> port = orveka::bridge::parsePadPort(text);
  if (port && (*port < 1 || *port > 255)) std::abort();
  return 0;
}
