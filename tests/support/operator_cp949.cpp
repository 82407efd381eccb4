/*
 * Converts a whole string in a single call to iconv and turns each failure into an exception.
 */
#include "support/operator_cp949.h"

#include <iconv.h>

#include <stdexcept>
#include <vector>

namespace orveka::test {

std::string toCp949(const std::string& utf8) {
  iconv_t converter = ::iconv_open("CP949", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP949 converter");
  std::vector<char> in(utf8.begin(), utf8.end());
  // Room for two bytes per input byte plus four, so the output cannot run out before the input
  // does.
  std::vector<char> out(utf8.size() * 2 + 4);
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t done = ::iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  ::iconv_close(converter);
  if (done == static_cast<std::size_t>(-1)) throw std::runtime_error("not CP949: " + utf8);
  // `outLeft` is what remained unused, so the difference is the converted length.
  return std::string(out.data(), out.size() - outLeft);
}

}  // namespace orveka::test
