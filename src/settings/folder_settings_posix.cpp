#include "settings/folder_settings_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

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
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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

}  // namespace

std::string FolderSettings::keyFolder() {
  std::string root = envOrEmpty("ORVEKA_CONFIG_DIR");
  if (root.empty()) {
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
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
  if (done != size) return {ValueStatus::Failed, 0};
  return {ValueStatus::Ok, size};
}

std::optional<std::string> FolderSettings::stage(const char* name,
                                                 std::span<const std::uint8_t> bytes) {
  const std::string folder = keyFolder();
  if (folder.empty() || !makeFolders(folder)) return std::nullopt;
  std::string pattern = folder + "/." + name + ".XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return std::nullopt;
  const bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok) {
    ::unlink(path.data());
    return std::nullopt;
  }
  return std::string(path.data());
}

int FolderSettings::commit(const std::string& stagedPath, const char* name) {
  const std::string target = keyFolder() + "/" + name;
  if (::rename(stagedPath.c_str(), target.c_str()) != 0) {
    ::unlink(stagedPath.c_str());
    return -1;
  }
  return 0;
}

int FolderSettings::write(const char* name, std::span<const std::uint8_t> bytes) {
  const std::string folder = keyFolder();
  if (folder.empty()) {
    report::noteFailure(std::string(name) +
                        " cannot be written: no settings folder (neither ORVEKA_CONFIG_DIR, "
                        "XDG_CONFIG_HOME nor HOME is set)");
    return -1;
  }
  const auto staged = stage(name, bytes);
  if (staged && commit(*staged, name) == 0) return 0;
  // The failing call's errno: a successful clean-up after it leaves errno as it was.
  report::noteFailure(std::string(name) + " cannot be written in " + folder + ": " +
                      report::systemErrorText(errno));
  return -1;
}

SettingsBackend& platformSettings() {
  static FolderSettings settings;
  return settings;
}

}  // namespace orveka
