#include "pad_text.h"
#include "sim/utf8_to_cp949.h"

namespace orveka::signpad {

// glibc's iconv, as the simulator uses it; the library itself converts only the other way.
bool utf8ToPadText(const std::string& text, std::string* out) {
  if (text.empty()) {
    out->clear();
    return true;
  }
  *out = sim::utf8ToCp949(text);
  return !out->empty();
}

}  // namespace orveka::signpad
