/*
 * Puts a file's new contents on disk on POSIX systems, either by swapping in a finished temporary
 * or by writing into the existing file. The swap is left to atomicWrite, which gets the folder,
 * the file name and the rules for naming and recognising leftover temporaries. Callers ask
 * replaceableFile first and fall back to writeFileInPlace when the swap reports NoTemporary or
 * NotReplaced.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "base/atomic_write_posix.h"
#include "sign/bitmap/bitmap_temporary_names.h"
#include "sign/bitmap/file_replace.h"

namespace orveka {
namespace {

// A file cut to 30 bytes is compared over those 30 bytes only, and an empty one matches. A read
// shorter than the bytes to compare counts as not ours.
bool holdsOurTemporary(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  std::array<std::uint8_t, kBitmapTemporaryCheckedBytes> start{};
  const ssize_t got = ::pread(fd, start.data(), start.size(), 0);
  if (got < 0) return false;
  return holdsBitmapTemporary({start.data(), static_cast<std::size_t>(got)},
                              static_cast<std::uint64_t>(info.st_size));
}

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    // A signal that arrives before any byte is written is no failure; a short write goes on from
    // `done`.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool replaceableFile(const char* path) {
  struct stat info {};
  // lstat looks at a link itself, so a link is refused even when it leads to a plain file. An
  // error other than ENOENT also gives false, since what is there is unknown.
  if (::lstat(path, &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

FileReplace replaceFileWith(const char* path, const std::uint8_t* bytes, std::size_t size) {
  const std::string whole(path);
  // "out/sig.bmp" splits into "out" and "sig.bmp", "/sig.bmp" into "/" and "sig.bmp", and a bare
  // "sig.bmp" gets the folder ".".
  const std::size_t slash = whole.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : whole.substr(0, slash));
  const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  static const TemporaryNames names{
      bitmapTemporaryName, kBitmapTemporarySlots, {}, holdsOurTemporary};
  // As a plain "wb" open would: rw for everyone the umask allows.
  switch (atomicWrite(folder, name, {bytes, size}, 0666, names)) {
    case FileReplace::Replaced:
      return FileReplace::Replaced;
    case FileReplace::NoTemporary:
      return FileReplace::NoTemporary;
    case FileReplace::NotReplaced:
      return FileReplace::NotReplaced;
    case FileReplace::Failed:
      break;
  }
  return FileReplace::Failed;
}

bool writeFileInPlace(const char* path, const std::uint8_t* bytes, std::size_t size) {
  // O_NOFOLLOW makes the open fail if a link has taken the path's place since it was checked.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = writeAll(fd, bytes, size) && ::fsync(fd) == 0;
  // close may overwrite errno, and the caller builds its failure text from it, so the first error
  // is kept and put back.
  const int error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written) errno = error;
  return written && closed;
}

}  // namespace orveka
