// /proc/locks as the kernel (or anything mounted there) may write it: every file taken names a
// device of hex digits and a colon, and comes from the text.
#include <cstdint>
#include <string_view>

#include "link/proc_locks.h"

namespace {

// Whether `device` followed by ':' is somewhere in the text (without building that string for
// every file of every run).
bool appearsBeforeAColon(std::string_view text, std::string_view device) {
  for (std::size_t at = text.find(device); at != std::string_view::npos;
       at = text.find(device, at + 1)) {
    if (at + device.size() < text.size() && text[at + device.size()] == ':') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const orveka::LockedFile& file : orveka::lockedFilesOf(text)) {
    const std::string& device = file.first;
    if (device.find(':') == std::string::npos || device.size() > size) __builtin_trap();
    if (device.find_first_not_of("0123456789abcdefABCDEF:") != std::string::npos) {
      __builtin_trap();
    }
    if (!appearsBeforeAColon(text, device)) __builtin_trap();
  }
  return 0;
}
