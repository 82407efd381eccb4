#include "sim/utf8_to_cp949.h"

#include <iconv.h>

#include <vector>

namespace orveka::sim {

std::string utf8ToCp949(const std::string& text) {
  iconv_t cd = ::iconv_open("CP949", "UTF-8");
  // iconv_open reports failure as (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};  // NOLINT(performance-no-int-to-ptr)
  std::string in = text;
  std::vector<char> out(4 * in.size() + 16);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t done = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  ::iconv_close(cd);
  // A character without a code page 949 form gives nothing rather than a wrong text.
  if (done == static_cast<std::size_t>(-1)) return {};
  return std::string(out.data(), out.size() - outLeft);
}

}  // namespace orveka::sim
