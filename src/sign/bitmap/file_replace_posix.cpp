#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "settings/atomic_write_posix.h"
#include "sign/bitmap/bitmap_temporary_names.h"
#include "sign/bitmap/file_replace.h"

namespace orveka {

bool replaceableFile(const char* path) {
  struct stat info {};
  if (::lstat(path, &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

FileReplace replaceFileWith(const char* path, const std::uint8_t* bytes, std::size_t size) {
  const std::string whole(path);
  const std::size_t slash = whole.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : whole.substr(0, slash));
  const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
  static const TemporaryNames names{bitmapTemporaryName, isBitmapTemporaryName};
  // As a plain "wb" open would: rw for everyone the umask allows.
  switch (atomicWrite(folder, name, {bytes, size}, 0666, names)) {
    case AtomicWrite::Written:
      return FileReplace::Replaced;
    case AtomicWrite::NoTemporary:
      return FileReplace::NoTemporary;
    case AtomicWrite::Failed:
      break;
  }
  return FileReplace::Failed;
}

}  // namespace orveka
