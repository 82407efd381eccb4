/*
 * Deletes a path only when lstat, which does not follow a final link, reports a regular file.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sign/bitmap/file_remove.h"

namespace orveka {

bool removePlainFile(const char* path) {
  struct stat info {};
  if (::lstat(path, &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode)) return true;
  return ::unlink(path) == 0 || errno == ENOENT;
}

}  // namespace orveka
