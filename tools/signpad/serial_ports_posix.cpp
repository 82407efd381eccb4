/*
 * Finds the process behind a pseudo-terminal by searching /proc. The number at the end of the
 * device path is compared with the terminal index in the fdinfo of descriptors that are open on
 * ptmx, and the first process that matches is returned by name and pid. Processes whose
 * descriptors this user may not read are passed over, so an empty result does not prove that
 * nobody serves the terminal.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "serial_ports.h"

namespace orveka::signpad {
namespace {

namespace fs = std::filesystem;

// The first line of a small /proc file; empty when absent.
std::string attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  return line;
}

// "/dev/pts/7" is accepted and puts "7" in *index. The index stays text, because it is later
// compared with text from fdinfo.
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
  // The kernel ends each argument with a NUL, so "signpad", NUL, "sim", NUL gives two words. A
  // last word without its NUL runs to the end of the text.
  for (std::size_t at = 0; at < cmdline.size();) {
    const std::size_t end = cmdline.find('\0', at);
    words.push_back(cmdline.substr(at, end - at));
    at = end == std::string::npos ? cmdline.size() : end + 1;
  }
  // The name from comm does not include the arguments, so the simulator is told from other signpad
  // commands by its second word. filename() lets a full path to the program match too.
  if (words.size() >= 2 && fs::path(words[0]).filename() == "signpad" && words[1] == "sim") {
    name = "signpad sim";
  }
  return name + " (pid " + pid + ")";
}

}  // namespace

std::string pseudoTerminalServer(const std::string& device) {
  std::string index;
  if (!isPseudoTerminal(device, &index)) return {};
  std::error_code error;
  // The side that serves the terminal holds /dev/ptmx open; its fdinfo names the terminal.
  for (const auto& process : fs::directory_iterator("/proc", error)) {
    const std::string pid = process.path().filename().string();
    // /proc also has entries such as "self" and "meminfo"; those of processes have only digits in
    // their names.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that has ended or belongs to another user gives an empty loop here, and the search
    // goes on with the next.
    std::error_code unreadable;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", unreadable)) {
      std::error_code notLink;
      const fs::path target = fs::read_symlink(fd.path(), notLink);
      if (notLink || target.filename() != "ptmx") continue;
      std::ifstream info(process.path() / "fdinfo" / fd.path().filename());
      for (std::string line; std::getline(info, line);) {
        if (line.rfind("tty-index:", 0) != 0) continue;
        // A line with nothing after its name holds no index (substr would throw).
        const std::size_t at = line.find_first_not_of(" \t", 10);
        // The index starts after the 10 characters of "tty-index:" and any blanks. The whole rest
        // must be equal, so index 1 does not match a line for terminal 12.
        if (at != std::string::npos && line.compare(at, std::string::npos, index) == 0) {
          return processName(pid);
        }
      }
    }
  }
  return {};
}

}  // namespace orveka::signpad
