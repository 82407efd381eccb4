#include "sim/cp949_text.h"

#include <iconv.h>

#include <algorithm>
#include <vector>

namespace orveka::sim {
namespace {

// Converts `in` whole; on a byte that does not convert, `onBad` decides (true: skip it with a
// '?' written, false: give up and return nothing).
std::string convert(const char* to, const char* from, std::string in, bool replaceBad) {
  iconv_t cd = ::iconv_open(to, from);
  // iconv_open reports failure as (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};  // NOLINT(performance-no-int-to-ptr)
  std::string out;
  std::vector<char> chunk(4 * in.size() + 16);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  while (inLeft > 0) {
    char* outPtr = chunk.data();
    std::size_t outLeft = chunk.size();
    const std::size_t done = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(chunk.data(), chunk.size() - outLeft);
    if (done != static_cast<std::size_t>(-1)) break;
    if (!replaceBad) {
      out.clear();
      break;
    }
    out.push_back('?');
    ++inPtr;
    --inLeft;
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace

std::string cp949ToUtf8(std::span<const std::uint8_t> text) {
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
  return convert("UTF-8", "CP949", std::string(text.begin(), end), true);
}

std::string utf8ToCp949(const std::string& text) {
  return convert("CP949", "UTF-8", text, false);
}

}  // namespace orveka::sim
