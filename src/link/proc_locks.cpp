/*
 * Turns the text of /proc/locks into a set of device and inode pairs. Each line is split into
 * words, the file is picked by its position among them, and its parts are checked before they are
 * stored; a line that fails a check is skipped and the rest still count.
 */
#include "link/proc_locks.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace orveka {
namespace {

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // The last word has no blank after it: the search then gives npos, which min turns into the
    // end of the line.
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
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
    const std::vector<std::string_view> words = wordsOf(procLocks.substr(at, end - at));
    at = end + 1;
    // A "->" marks a waiter: one field more before the file.
    const std::size_t field = words.size() > 1 && words[1] == "->" ? 6 : 5;
    if (words.size() <= field) continue;
    const std::string_view id = words[field];
    const std::size_t last = id.rfind(':');
    const std::size_t first = id.find(':');
    if (last == std::string_view::npos || first == last) continue;
    // For "00:19:1234" the colons are at 2 and 5, giving "00", "19" and "1234". A further colon
    // would fall into the minor part and fail the hex check.
    const std::string_view major = id.substr(0, first);
    const std::string_view minor = id.substr(first + 1, last - first - 1);
    const std::string_view inode = id.substr(last + 1);
    if (!isHex(major) || !isHex(minor)) continue;
    unsigned long long number = 0;
    const auto [stop, error] = std::from_chars(inode.data(), inode.data() + inode.size(), number);
    // The number must use up the whole text, so "12x" is refused, as is one too large for the
    // type.
    if (inode.empty() || error != std::errc() || stop != inode.data() + inode.size()) continue;
    // A lock and its waiters name the same file, which the set keeps once.
    locked.emplace(std::string(id.substr(0, last)), number);
  }
  return locked;
}

}  // namespace orveka
