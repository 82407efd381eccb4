#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "port_registry.h"
#include "proc_net_tcp_posix.h"
#include "registration_text.h"
#include "tcp_table.h"

namespace orveka::bridge {
namespace {

// Another user could fill the folder with files: a connection's look-up reads no more than these
// entries, and opens no more than a few files of its user (who needs one a bridge).
constexpr std::size_t kEntriesMax = 4096;
constexpr std::size_t kOpenedMax = 16;
constexpr std::string_view kPrefix = "bridge.";

std::string errorText(int error) {
  return std::strerror(error);
}

// The folder itself, never through a link.
int openFolder(const std::string& folder, std::string* why) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) *why = folder + ": " + errorText(errno);
  return fd;
}

class PosixRegistration final : public PortRegistration {
 public:
  PosixRegistration(std::string folder, int folderFd, std::string name, int fileFd)
      : folder_(std::move(folder)), folderFd_(folderFd), name_(std::move(name)), fileFd_(fileFd) {}

  ~PosixRegistration() override {
    // Removed only while the name is still this file (in a sticky folder nobody else can
    // replace it, but the folder may not be one).
    struct stat held {};
    struct stat named {};
    if (fstat(fileFd_, &held) == 0 &&
        fstatat(folderFd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      unlinkat(folderFd_, name_.c_str(), 0);
    }
    close(fileFd_);
    close(folderFd_);
  }
  PosixRegistration(const PosixRegistration&) = delete;
  PosixRegistration& operator=(const PosixRegistration&) = delete;

  std::string path() const override { return folder_ + "/" + name_; }

 private:
  std::string folder_;
  int folderFd_;
  std::string name_;
  int fileFd_;
};

std::optional<std::string> randomName() {
  std::array<unsigned char, 8> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    return std::nullopt;
  }
  std::string name(kPrefix);
  for (const unsigned char byte : bytes) {
    std::array<char, 3> hex{};
    std::snprintf(hex.data(), hex.size(), "%02x", byte);
    name += hex.data();
  }
  return name;
}

struct Candidate {
  std::uint16_t port = 0;
  struct timespec changed {};
  std::string name;
};

// The registration `name` when it is a regular file of `uid` (looked at before it is opened,
// so that nothing but such a file is ever opened; counted in *openedCount) holding a well-formed
// port.
std::optional<Candidate> registrationOf(int folderFd, const char* name, std::uint32_t uid,
                                        std::size_t* openedCount) {
  struct stat named {};
  if (fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (!S_ISREG(named.st_mode) || named.st_uid != uid) return std::nullopt;
  ++*openedCount;
  const int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat opened {};
  std::array<char, kRegistrationBytesMax + 1> text{};
  ssize_t size = -1;
  // Still the file looked at: not swapped for another between the two looks.
  if (fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
      S_ISREG(opened.st_mode) && opened.st_uid == uid) {
    size = pread(fd, text.data(), text.size(), 0);
  }
  close(fd);
  if (size < 0 || static_cast<std::size_t>(size) > kRegistrationBytesMax) return std::nullopt;
  const std::optional<std::uint16_t> port =
      registeredPort(std::string_view(text.data(), static_cast<std::size_t>(size)));
  if (!port) return std::nullopt;
  return Candidate{*port, opened.st_mtim, name};
}

// Both tables' listening sockets.
std::vector<TcpListener> loopbackListeners() {
  std::vector<TcpListener> listeners = tcpListeners(procNetTcp(false));
  const std::vector<TcpListener> listeners6 = tcpListeners(procNetTcp(true));
  listeners.insert(listeners.end(), listeners6.begin(), listeners6.end());
  return listeners;
}

bool newerFirst(const Candidate& a, const Candidate& b) {
  if (a.changed.tv_sec != b.changed.tv_sec) return a.changed.tv_sec > b.changed.tv_sec;
  if (a.changed.tv_nsec != b.changed.tv_nsec) return a.changed.tv_nsec > b.changed.tv_nsec;
  return a.name < b.name;
}

}  // namespace

std::string defaultRegistrationFolder() {
  return "/run/orveka-bridge";
}

std::unique_ptr<PortRegistration> registerPort(const std::string& folder, std::uint16_t port,
                                               std::string* note) {
  const int folderFd = openFolder(folder, note);
  if (folderFd < 0) return nullptr;
  struct stat info {};
  if (fstat(folderFd, &info) != 0) {
    *note = folder + ": " + errorText(errno);
    close(folderFd);
    return nullptr;
  }
  // Without the sticky bit, any user who may write there could remove or replace the file.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
    *note = folder + " is writable by other users but not sticky (chmod 1777)";
    close(folderFd);
    return nullptr;
  }
  for (int attempt = 0; attempt < 4; ++attempt) {
    const std::optional<std::string> name = randomName();
    if (!name) {
      *note = "no random name: " + errorText(errno);
      break;
    }
    const int fd =
        openat(folderFd, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      *note = folder + "/" + *name + ": " + errorText(errno);
      break;
    }
    const std::string text = registrationText(port);
    // Readable by every user's bridge whatever the umask: it says no more than a port.
    const bool written = fchmod(fd, 0644) == 0 &&
                         write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (!written) {
      *note = folder + "/" + *name + ": " + errorText(errno);
      close(fd);
      unlinkat(folderFd, name->c_str(), 0);
      break;
    }
    return std::make_unique<PosixRegistration>(folder, folderFd, *name, fd);
  }
  if (note->empty()) *note = folder + ": no free name";
  close(folderFd);
  return nullptr;
}

std::optional<std::uint16_t> pointerPortFor(const std::string& folder, const PeerCheck& peer,
                                            std::string* why) {
  if (!peer.uid) {
    *why = "the peer's user is not known";
    return std::nullopt;
  }
  const std::uint32_t uid = *peer.uid;
  const int folderFd = openFolder(folder, why);
  if (folderFd < 0) return std::nullopt;
  const int listFd = dup(folderFd);
  DIR* listing = listFd < 0 ? nullptr : fdopendir(listFd);
  if (listing == nullptr) {
    *why = folder + ": " + errorText(errno);
    if (listFd >= 0) close(listFd);
    close(folderFd);
    return std::nullopt;
  }
  std::vector<Candidate> candidates;
  std::size_t seen = 0;
  std::size_t opened = 0;
  while (const dirent* entry = readdir(listing)) {
    if (++seen > kEntriesMax || opened >= kOpenedMax) break;
    if (std::string_view(entry->d_name).substr(0, kPrefix.size()) != kPrefix) continue;
    if (auto candidate = registrationOf(folderFd, entry->d_name, uid, &opened)) {
      candidates.push_back(std::move(*candidate));
    }
  }
  closedir(listing);
  close(folderFd);
  if (candidates.empty()) {
    *why = "no registration of uid " + std::to_string(uid) + " in " + folder;
    return std::nullopt;
  }
  std::sort(candidates.begin(), candidates.end(), newerFirst);
  const std::vector<TcpListener> listeners = loopbackListeners();
  for (const Candidate& candidate : candidates) {
    if (loopbackPortHeldBy(listeners, candidate.port, uid)) return candidate.port;
  }
  *why = "uid " + std::to_string(uid) + " does not listen alone on the port it registered (" +
         std::to_string(candidates.front().port) + (candidates.size() > 1 ? ", ..." : "") + ")";
  return std::nullopt;
}

std::optional<std::string> otherUsersHoldingPort(std::uint16_t port) {
  // The same user as the peer check's: the effective one.
  const std::optional<std::vector<std::uint32_t>> holders =
      loopbackPortHeldByOthers(loopbackListeners(), port, geteuid());
  if (!holders) return std::nullopt;
  std::string who = holders->size() == 1 ? "uid " : "uids ";
  for (std::size_t i = 0; i < holders->size(); ++i) {
    who += (i == 0 ? "" : ", ") + std::to_string((*holders)[i]);
  }
  return who;
}

}  // namespace orveka::bridge
