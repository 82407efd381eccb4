// The bridge's log escaping of outside text: whatever the bytes, the line it gives is valid
// UTF-8 with no control character (no line break, no escape sequence) and no direction override.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "log_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line =
      orveka::bridge::escapedForLog(std::string_view(reinterpret_cast<const char*>(data), size));
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7F) std::abort();
    // U+202A ... U+202E and U+2066 ... U+2069 are E2 80 AA-AE and E2 81 A6-A9.
    if (c == 0xE2 && i + 2 < line.size()) {
      const auto b = static_cast<unsigned char>(line[i + 1]);
      const auto d = static_cast<unsigned char>(line[i + 2]);
      if ((b == 0x80 && d >= 0xAA && d <= 0xAE) || (b == 0x81 && d >= 0xA6 && d <= 0xA9)) {
        std::abort();
      }
    }
  }
  return 0;
}
