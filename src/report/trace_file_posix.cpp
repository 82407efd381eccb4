#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "report/trace_file.h"

namespace orveka::report {

std::FILE* openTraceFile(const std::string& path) {
  // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting for one; O_NOFOLLOW: a
  // link at the path is refused, not written through.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  struct stat info {};
  // A second name of the file (a hard link) is refused as a symbolic one is.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "a");
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace orveka::report
