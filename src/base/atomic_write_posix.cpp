#include "base/atomic_write_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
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

// A temporary is stale when no writer holds its lock; it is removed only while we hold it, only
// if the name still leads to the file we locked and only if it holds what we write there. True
// when the name is free afterwards.
bool removeIfStale(int dirFd, const char* entry, const TemporaryNames& names) {
  const Fd fd(::openat(dirFd, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT;
  struct stat locked {};
  if (::fstat(fd.get(), &locked) != 0 || !S_ISREG(locked.st_mode)) return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  if (names.madeHere && !names.madeHere(fd.get())) return false;
  struct stat named {};
  if (::fstatat(dirFd, entry, &named, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return named.st_dev == locked.st_dev && named.st_ino == locked.st_ino &&
         ::unlinkat(dirFd, entry, 0) == 0;
}

void removeListed(int dirFd, const TemporaryNames& names) {
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* folder = ::fdopendir(listFd);
  if (folder == nullptr) {
    ::close(listFd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(folder)) {
    if (names.listed(entry->d_name)) stale.emplace_back(entry->d_name);
  }
  ::closedir(folder);
  for (const std::string& entry : stale) removeIfStale(dirFd, entry.c_str(), names);
}

void removeStale(int dirFd, const std::string& name, const TemporaryNames& names) {
  if (names.listed) {
    removeListed(dirFd, names);
    return;
  }
  for (unsigned attempt = 0; attempt < names.attempts; ++attempt) {
    removeIfStale(dirFd, names.make(name, attempt).c_str(), names);
  }
}

// Live writers hold derived names for a moment only (or, without O_TMPFILE, for one write and
// flush): a writer that finds them all taken waits for one, for a bounded time.
constexpr int kBusyRounds = 200;
constexpr useconds_t kBusyPauseUs = 5000;

// Puts a file under one of the temporary names of `name` with `take` (0 or an errno value);
// the name taken, or "" with errno set.
std::string takeTemporaryName(int dirFd, const std::string& name, const TemporaryNames& names,
                              const std::function<int(const std::string&)>& take) {
  const int rounds = names.listed ? 1 : kBusyRounds;
  for (int round = 0; round < rounds; ++round) {
    if (round > 0) ::usleep(kBusyPauseUs);
    for (unsigned attempt = 0; attempt < names.attempts; ++attempt) {
      std::string candidate = names.make(name, attempt);
      int error = take(candidate);
      if (error == EEXIST && !names.listed && removeIfStale(dirFd, candidate.c_str(), names)) {
        error = take(candidate);
      }
      if (error == 0) return candidate;
      if (error != EEXIST) {
        errno = error;
        return {};
      }
    }
  }
  errno = EEXIST;
  return {};
}

// Gives the unnamed file `fd` a temporary name in the folder; 0 or the errno value.
int nameUnnamedFile(int fd, int dirFd, const std::string& temporary) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, self, dirFd, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return ::linkat(fd, "", dirFd, temporary.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Makes a named temporary and locks it; a clean-up that took the name away between the two
// steps leaves it unnamed, and it is made again. 0 or the errno value.
int makeNamedFile(Fd& file, int dirFd, const std::string& temporary, mode_t mode) {
  file.reset(::openat(dirFd, temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (file.get() < 0) return errno;
  ::flock(file.get(), LOCK_EX);
  struct stat info {};
  if (::fstat(file.get(), &info) == 0 && info.st_nlink > 0) return 0;
  file.reset(-1);
  return EEXIST;
}

}  // namespace

void removeStaleTemporaries(const std::string& folder, const TemporaryNames& names) {
  const Fd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0 && names.listed) removeListed(dirFd.get(), names);
}

FileReplace atomicWrite(const std::string& folder, const std::string& name,
                        std::span<const std::uint8_t> bytes, mode_t mode,
                        const TemporaryNames& names) {
  const Fd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() < 0) return FileReplace::NoTemporary;
  removeStale(dirFd.get(), name, names);

  // First an unnamed file, named only once it holds the whole value.
  std::string temporary;
  Fd file(::openat(dirFd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (file.get() >= 0) {
    ::flock(file.get(), LOCK_EX);
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0) return FileReplace::Failed;
    temporary = takeTemporaryName(dirFd.get(), name, names, [&](const std::string& candidate) {
      return nameUnnamedFile(file.get(), dirFd.get(), candidate);
    });
    if (temporary.empty() && errno == EEXIST) return FileReplace::Failed;  // all names busy
    if (temporary.empty()) file.reset(-1);  // it cannot be named here: as below
  }
  if (temporary.empty()) {
    // A named temporary, locked at once so that no clean-up takes it.
    temporary = takeTemporaryName(dirFd.get(), name, names, [&](const std::string& candidate) {
      return makeNamedFile(file, dirFd.get(), candidate, mode);
    });
    if (temporary.empty()) return errno == EEXIST ? FileReplace::Failed : FileReplace::NoTemporary;
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0) {
      ::unlinkat(dirFd.get(), temporary.c_str(), 0);
      return FileReplace::Failed;
    }
  }
  if (::renameat(dirFd.get(), temporary.c_str(), dirFd.get(), name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(dirFd.get(), temporary.c_str(), 0);
    errno = error;
    return error == EPERM || error == EACCES ? FileReplace::NotReplaced : FileReplace::Failed;
  }
  // The rename itself is made durable with the folder; some file systems cannot flush a folder.
  ::fsync(dirFd.get());
  return FileReplace::Replaced;
}

}  // namespace orveka
