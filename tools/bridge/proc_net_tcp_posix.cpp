#include "proc_net_tcp_posix.h"

#include <fstream>
#include <iterator>

namespace orveka::bridge {
namespace {

// A table of a busy host's sockets is a few MiB at most; more is read no further.
constexpr std::size_t kTableBytesMax = 64 * 1024 * 1024;

}  // namespace

std::string procNetTcp(bool v6) {
  std::ifstream file(v6 ? "/proc/net/tcp6" : "/proc/net/tcp", std::ios::binary);
  std::string table;
  if (file) {
    std::istreambuf_iterator<char> it(file);
    const std::istreambuf_iterator<char> end;
    for (; it != end && table.size() < kTableBytesMax; ++it) table.push_back(*it);
  }
  return table;
}

}  // namespace orveka::bridge
