#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/os.h"

namespace orveka {

bool localTimeNow(std::tm& out) {
  const std::time_t now = std::time(nullptr);
  return now != static_cast<std::time_t>(-1) && localtime_r(&now, &out) != nullptr;
}

bool readPlainFileStart(const char* path, std::span<std::uint8_t> out) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::size_t done = 0;
  while (ok && done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}

bool removePlainFile(const char* path) {
  struct stat info {};
  if (::lstat(path, &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode)) return true;
  return ::unlink(path) == 0 || errno == ENOENT;
}

std::FILE* openPrivateFileToAppend(const std::string& path) {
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

std::string systemErrorText(int error) {
  char text[256] = {};
  // The GNU strerror_r may return a static text instead of filling the buffer.
  const char* got = ::strerror_r(error, text, sizeof text);
  return std::string(got != nullptr ? got : "unknown error");
}

}  // namespace orveka
