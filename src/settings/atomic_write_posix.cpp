#include "settings/atomic_write_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace orveka {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A temporary is stale when no writer holds its lock; it is removed only while we hold it and
// only if the name still leads to the file we locked.
void removeIfStale(int dirFd, const char* entry) {
  const Fd fd(::openat(dirFd, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return;
  struct stat locked {};
  if (::fstat(fd.get(), &locked) != 0 || !S_ISREG(locked.st_mode)) return;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return;
  struct stat named {};
  if (::fstatat(dirFd, entry, &named, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
    ::unlinkat(dirFd, entry, 0);
  }
}

void removeStale(int dirFd, const TemporaryNames& names) {
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* folder = ::fdopendir(listFd);
  if (folder == nullptr) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(folder)) {
    if (names.ours(entry->d_name)) stale.emplace_back(entry->d_name);
  }
  ::closedir(folder);
  for (const std::string& entry : stale) removeIfStale(dirFd, entry.c_str());
}

// Gives the unnamed file `fd` a temporary name in the folder; false when the system cannot.
bool nameUnnamedFile(int fd, int dirFd, const std::string& temporary) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, dirFd, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  return ::linkat(fd, "", dirFd, temporary.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

void removeStaleTemporaries(const std::string& folder, const TemporaryNames& names) {
  const Fd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) removeStale(dirFd.get(), names);
}

AtomicWrite atomicWrite(const std::string& folder, const std::string& name,
                        std::span<const std::uint8_t> bytes, mode_t mode,
                        const TemporaryNames& names) {
  const Fd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() < 0) return AtomicWrite::NoTemporary;
  removeStale(dirFd.get(), names);

  // First an unnamed file, named only once it holds the whole value.
  std::string temporary;
  Fd file(::openat(dirFd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (file.get() >= 0) {
    ::flock(file.get(), LOCK_EX);
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0) return AtomicWrite::Failed;
    for (int attempt = 0; attempt < 16 && temporary.empty(); ++attempt) {
      const std::string candidate = names.make(name);
      if (nameUnnamedFile(file.get(), dirFd.get(), candidate))
        temporary = candidate;
      else if (errno != EEXIST)
        break;
    }
    if (temporary.empty()) file.reset(-1);  // it cannot be named here: as below
  }
  if (temporary.empty()) {
    // A named temporary, locked at once so that no clean-up takes it.
    for (int attempt = 0; attempt < 16 && file.get() < 0; ++attempt) {
      temporary = names.make(name);
      file.reset(::openat(dirFd.get(), temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (file.get() < 0 && errno != EEXIST) break;
    }
    if (file.get() < 0) return AtomicWrite::NoTemporary;
    ::flock(file.get(), LOCK_EX);
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0) {
      ::unlinkat(dirFd.get(), temporary.c_str(), 0);
      return AtomicWrite::Failed;
    }
  }
  if (::renameat(dirFd.get(), temporary.c_str(), dirFd.get(), name.c_str()) != 0) {
    ::unlinkat(dirFd.get(), temporary.c_str(), 0);
    return AtomicWrite::Failed;
  }
  // The rename itself is made durable with the folder; some file systems cannot flush a folder.
  ::fsync(dirFd.get());
  return AtomicWrite::Written;
}

}  // namespace orveka
