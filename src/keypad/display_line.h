#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orveka {

// A pad display line field: the first 16 bytes of a NUL-terminated text, NUL bytes after a
// shorter one, no terminator after a text of 16 bytes or more.
inline constexpr std::size_t kDisplayLineSize = 16;

inline void copyDisplayLine(std::uint8_t* field, const char* text) {
  std::size_t length = 0;
  while (length < kDisplayLineSize && text[length] != '\0') ++length;
  std::memcpy(field, text, length);
  std::memset(field + length, 0, kDisplayLineSize - length);
}

// A bounded copy of a text into a caller's fixed area: at most `size` bytes, NUL bytes after a
// shorter text, no terminator when the text fills the area.
inline void copyIntoArea(char* area, std::size_t size, const char* text, std::size_t length) {
  const std::size_t copied = length < size ? length : size;
  std::memcpy(area, text, copied);
  std::memset(area + copied, 0, size - copied);
}

}  // namespace orveka
