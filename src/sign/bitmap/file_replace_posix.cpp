#include <cstdio>

#include "sign/bitmap/file_replace.h"

namespace orveka {

bool replaceFile(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}

}  // namespace orveka
