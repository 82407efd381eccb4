#include "link/proc_locks.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace orveka {
namespace {

// The file is a lock's sixth word and a waiter's seventh: no later word is read.
constexpr std::size_t kWordsRead = 7;

// The first words of a line, in place: no allocation for each of the many lines of the file.
struct Words {
  std::array<std::string_view, kWordsRead> at;
  std::size_t count = 0;
};

Words wordsOf(std::string_view line) {
  Words words;
  std::size_t from = 0;
  while (words.count < kWordsRead && from < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", from);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    words.at[words.count++] = line.substr(start, end - start);
    from = end;
  }
  return words;
}

bool isHex(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

std::set<LockedFile> lockedFilesOf(std::string_view procLocks) {
  std::set<LockedFile> locked;
  std::size_t at = 0;
  while (at < procLocks.size()) {
    const std::size_t end = std::min(procLocks.find('\n', at), procLocks.size());
    const Words words = wordsOf(procLocks.substr(at, end - at));
    at = end + 1;
    // A "->" marks a waiter: one field more before the file.
    const std::size_t field = words.count > 1 && words.at[1] == "->" ? 6 : 5;
    if (words.count <= field) continue;
    const std::string_view id = words.at[field];
    const std::size_t last = id.rfind(':');
    const std::size_t first = id.find(':');
    if (last == std::string_view::npos || first == last) continue;
    const std::string_view major = id.substr(0, first);
    const std::string_view minor = id.substr(first + 1, last - first - 1);
    const std::string_view inode = id.substr(last + 1);
    if (!isHex(major) || !isHex(minor)) continue;
    unsigned long long number = 0;
    const auto [stop, error] = std::from_chars(inode.data(), inode.data() + inode.size(), number);
    if (inode.empty() || error != std::errc() || stop != inode.data() + inode.size()) continue;
    locked.emplace(std::string(id.substr(0, last)), number);
  }
  return locked;
}

}  // namespace orveka
