#include <iconv.h>

#include <algorithm>
#include <vector>

#include "base/cp949_text.h"

namespace orveka {

std::string cp949ToUtf8(std::span<const std::uint8_t> text) {
  const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
  std::string in(text.begin(), end);
  iconv_t cd = ::iconv_open("UTF-8", "CP949");
  // iconv_open reports failure as (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;  // NOLINT(performance-no-int-to-ptr)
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
    // A byte that is no code page 949 text is shown as '?' and the rest still converted.
    out.push_back('?');
    ++inPtr;
    --inLeft;
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace orveka
