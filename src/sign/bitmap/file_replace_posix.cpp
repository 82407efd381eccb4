#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "sign/bitmap/file_replace.h"

namespace orveka {

bool replaceableFile(const char* path) {
  struct stat info {};
  if (::lstat(path, &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

bool replaceFile(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}

}  // namespace orveka
