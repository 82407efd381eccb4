#pragma once

#include <cstddef>
#include <cstring>

namespace orveka {

// A bounded copy of a text into a caller's fixed area: at most `size` bytes, NUL bytes after a
// shorter text, no terminator when the text fills the area.
inline void copyIntoArea(char* area, std::size_t size, const char* text, std::size_t length) {
  const std::size_t copied = length < size ? length : size;
  std::memcpy(area, text, copied);
  std::memset(area + copied, 0, size - copied);
}

}  // namespace orveka
