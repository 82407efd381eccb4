#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "serial_ports.h"

namespace orveka::signpad {
namespace {

namespace fs = std::filesystem;

constexpr const char* kById = "/dev/serial/by-id";

// The folder standing for / (a fake tree in tests).
std::string deviceRoot() {
  const char* root = std::getenv("ORVEKA_DEVICE_ROOT");
  return root == nullptr ? std::string() : std::string(root);
}

fs::path underRoot(const std::string& absolute) {
  return fs::path(deviceRoot() + absolute);
}

// The first line of a small sysfs attribute; empty when absent.
std::string attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string linkName(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return error ? std::string() : target.filename().string();
}

// by-id link name -> the device file name it points at (ttyUSB0).
std::vector<std::pair<std::string, std::string>> byIdLinks() {
  std::vector<std::pair<std::string, std::string>> links;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(underRoot(kById), error)) {
    const std::string target = linkName(entry.path());
    if (!target.empty()) links.emplace_back(entry.path().filename().string(), target);
  }
  std::sort(links.begin(), links.end());
  return links;
}

bool isPseudoTerminal(const std::string& device, std::string* index) {
  const std::string prefix = "/dev/pts/";
  if (device.rfind(prefix, 0) != 0 || device.size() == prefix.size()) return false;
  *index = device.substr(prefix.size());
  return std::all_of(index->begin(), index->end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string processName(const std::string& pid) {
  std::string name = attribute("/proc/" + pid + "/comm");
  std::ifstream in("/proc/" + pid + "/cmdline", std::ios::binary);
  const std::string cmdline((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> words;
  for (std::size_t at = 0; at < cmdline.size();) {
    const std::size_t end = cmdline.find('\0', at);
    words.push_back(cmdline.substr(at, end - at));
    at = end == std::string::npos ? cmdline.size() : end + 1;
  }
  if (words.size() >= 2 && fs::path(words[0]).filename() == "signpad" && words[1] == "sim") {
    name = "signpad sim";
  }
  return name + " (pid " + pid + ")";
}

}  // namespace

std::string resolveDevicePath(const std::string& path) {
  const std::string prefix = std::string(kById) + "/";
  if (path.rfind(prefix, 0) == 0) {
    const std::string target = linkName(underRoot(path));
    return target.empty() ? path : "/dev/" + target;
  }
  std::error_code error;
  const std::string root = deviceRoot();
  const std::string real = fs::canonical(underRoot(path), error).string();
  if (error || real.size() < root.size()) return path;
  return real.substr(root.size());
}

std::vector<std::string> byIdNamesOf(const std::string& device) {
  std::vector<std::string> names;
  const std::string resolved = resolveDevicePath(device);
  for (const auto& [link, target] : byIdLinks()) {
    if ("/dev/" + target == resolved) names.push_back(std::string(kById) + "/" + link);
  }
  return names;
}

bool byIdPath(const std::string& name, std::string* path, std::string* error) {
  const std::string prefix = std::string(kById) + "/";
  const std::string link = name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
  std::error_code missing;
  if (link.empty() || link.find('/') != std::string::npos || link == "." || link == ".." ||
      !fs::is_symlink(underRoot(prefix + link), missing)) {
    *error = "no serial adapter named \"" + name + "\" in " + kById + " (signpad ports lists them)";
    return false;
  }
  *path = prefix + link;
  return true;
}

std::string pseudoTerminalServer(const std::string& device) {
  std::string index;
  if (!isPseudoTerminal(device, &index)) return {};
  std::error_code error;
  // The side that serves the terminal holds /dev/ptmx open; its fdinfo names the terminal.
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code unreadable;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
      std::error_code notLink;
      const fs::path target = fs::read_symlink(fd.path(), notLink);
      if (notLink || target.filename() != "ptmx") continue;
      std::ifstream info(process.path() / "fdinfo" / fd.path().filename());
      for (std::string line; std::getline(info, line);) {
        if (line.rfind("tty-index:", 0) != 0) continue;
        const std::string value = line.substr(line.find_first_not_of(" \t", 10));
        if (value == index) return processName(pid);
      }
    }
  }
  return {};
}

bool devicePresent(const std::string& device) {
  std::error_code error;
  std::string index;
  if (isPseudoTerminal(device, &index)) return fs::exists(device, error);
  return fs::exists(underRoot(device), error);
}

}  // namespace orveka::signpad
