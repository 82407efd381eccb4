#include "library_error.h"

#include <vector>

#include "OrvekaSignPad.h"

namespace orveka::signpad {

// The library's error line for the last call on this thread (the thread that made the call).
std::string libraryErrorDetail() {
  const int length = orveka_last_error(nullptr, 0);
  if (length <= 0) return {};
  std::vector<char> line(static_cast<std::size_t>(length) + 1);
  orveka_last_error(line.data(), static_cast<int>(line.size()));
  return line.data();
}

}  // namespace orveka::signpad
