#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace orveka {

// A file by the device that holds it ("08:01", major and minor in hex as the kernel prints
// them) and its inode number.
using LockedFile = std::pair<std::string, unsigned long long>;

// The files that the text of /proc/locks names, one lock a line:
//   1: FLOCK  ADVISORY  WRITE 4711 00:19:1234 0 EOF
//   1: -> FLOCK  ADVISORY  WRITE 4712 00:19:1234 0 EOF   (a waiter on the lock above)
// Lines that do not have that shape are passed over.
std::set<LockedFile> lockedFilesOf(std::string_view procLocks);

}  // namespace orveka
