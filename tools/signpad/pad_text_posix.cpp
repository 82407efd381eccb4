#include "pad_text.h"

#include <span>

#include "sim/cp949_text.h"

namespace orveka::signpad {

// glibc's iconv, as the simulator uses it; the library itself carries no converter.
std::string padTextToUtf8(const std::uint8_t* bytes, std::size_t size) {
  return sim::cp949ToUtf8(std::span<const std::uint8_t>(bytes, size));
}

bool utf8ToPadText(const std::string& text, std::string* out) {
  if (text.empty()) {
    out->clear();
    return true;
  }
  *out = sim::utf8ToCp949(text);
  return !out->empty();
}

}  // namespace orveka::signpad
