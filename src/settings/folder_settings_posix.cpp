/*
 * Keeps each setting as a file in a folder derived from the environment. Reads open the value file
 * directly and check its type and size before filling the caller's buffer. Writes create the
 * folder, then hand the bytes to atomicWrite, which goes through a temporary file and a rename.
 * The naming rule in temporaryNames ties writing and removal together: both use it to recognise
 * leftover temporaries. Without a folder, a read reports the value missing, while a write or
 * removal fails.
 */
#include "settings/folder_settings_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <random>

#include "base/atomic_write_posix.h"
#include "base/os.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

std::string envOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Creates every missing folder of `path` with mode 0700.
bool makeFolders(const std::string& path) {
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 steps over a leading slash: "/a/b" yields "/a", then the whole path
    // once no slash is left.
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir gives for a plain file at the path, so the end result must prove to
  // be a folder.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A tag that no other writer picks at the same time: six letters and digits.
constexpr std::size_t kTagLength = 6;
std::string randomTag() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed = [] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }();
  // The counter changes the bits at each call within a process; the process id separates a forked
  // child, which inherits both seed and counter.
  std::uint64_t bits = seed ^ (0x9E3779B97F4A7C15ULL * (counter.fetch_add(1) + 1ULL)) ^
                       static_cast<std::uint64_t>(::getpid());
  std::string tag;
  for (std::size_t i = 0; i < kTagLength; ++i) {
    // The alphabet's size less its null byte is 62, so this takes base-62 digits, lowest first:
    // bits of 125 give 'B' (125 % 62 = 1), then 'C' (2), then 'A' for the rest.
    tag.push_back(kAlphabet[bits % (sizeof kAlphabet - 1)]);
    bits /= sizeof kAlphabet - 1;
  }
  return tag;
}

}  // namespace

std::string FolderSettings::keyFolder() {
  std::string root = envOrEmpty("ORVEKA_CONFIG_DIR");
  if (root.empty()) {
    // An empty variable counts as unset here, so the search moves on to the next one.
    const std::string xdg = envOrEmpty("XDG_CONFIG_HOME");
    if (!xdg.empty()) {
      root = xdg + "/orveka";
    } else {
      const std::string home = envOrEmpty("HOME");
      if (home.empty()) return {};
      root = home + "/.config/orveka";
    }
  }
  return root + "/Software/ORVEKA";
}

ValueRead FolderSettings::read(const char* name, std::span<std::uint8_t> buffer) const {
  const std::string folder = keyFolder();
  if (folder.empty()) return {ValueStatus::Missing, 0};
  const std::string path = folder + "/" + name;
  // Non-blocking, so that a pipe or device put where a value belongs is refused, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // A missing file or folder means the value was never set; other errors, such as a link refused
    // by O_NOFOLLOW, count as failures.
    return {errno == ENOENT || errno == ENOTDIR ? ValueStatus::Missing : ValueStatus::Failed, 0};
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return {ValueStatus::Failed, 0};
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size > buffer.size()) {
    ::close(fd);
    // The buffer is left untouched and the size needed is returned.
    return {ValueStatus::TooSmall, size};
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, buffer.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The file ended early or a read failed, so the partial bytes in the buffer are not reported as
  // a value.
  if (done != size) return {ValueStatus::Failed, 0};
  return {ValueStatus::Ok, size};
}

const TemporaryNames& FolderSettings::temporaryNames() {
  // The key folder is the library's own: it is listed for what killed writers left.
  static const TemporaryNames names{
      [](const std::string& name, unsigned /*attempt*/) { return "." + name + "." + randomTag(); },
      16,
      [](std::string_view entry) {
        // ".<value name>.<tag>": value names never begin with a dot.
        const std::size_t dot = entry.rfind('.');
        // A dot only at the front, as in ".value", leaves no tag to check. In ".value.a1B2c3" the
        // last dot is at 6 and the tag is "a1B2c3".
        if (entry.size() < 2 || entry[0] != '.' || dot == 0 || dot == std::string_view::npos) {
          return false;
        }
        const std::string_view tag = entry.substr(dot + 1);
        return tag.size() == kTagLength &&
               std::all_of(tag.begin(), tag.end(), [](char c) { return std::isalnum(c & 0xFF); });
      },
      {}};
  return names;
}

bool FolderSettings::write(const char* name, std::span<const std::uint8_t> bytes) {
  const std::string folder = keyFolder();
  if (folder.empty()) {
    report::noteFailure(report::Reason::FileFailed,
                        std::string(name) +
                            " cannot be written: no settings folder (neither ORVEKA_CONFIG_DIR, "
                            "XDG_CONFIG_HOME nor HOME is set)");
    return false;
  }
  // Cleared so that a failure that sets no errno is not reported with an older error.
  errno = 0;
  if (makeFolders(folder) &&
      atomicWrite(folder, name, bytes, 0600, temporaryNames()) == FileReplace::Replaced) {
    return true;
  }
  // The failing call's errno: a successful clean-up after it leaves errno as it was.
  const int error = errno;
  report::noteFailure(report::Reason::FileFailed,
                      std::string(name) + " cannot be written in " + folder + ": " +
                          (error != 0 ? systemErrorText(error) : "the write failed"));
  return false;
}

bool FolderSettings::remove(const char* name) {
  const std::string folder = keyFolder();
  if (folder.empty()) return false;
  removeStaleTemporaries(folder, temporaryNames());
  const std::string path = folder + "/" + name;
  // A value that was not there counts as removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

SettingsBackend& platformSettings() {
  static FolderSettings settings;
  return settings;
}

}  // namespace orveka
