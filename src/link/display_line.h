#pragma once

#include <cstddef>
#include <cstdint>

namespace orveka {

// A line of the pad's display is a 16-byte field: the first 16 bytes of a NUL-terminated code
// page 949 text, NUL bytes after a shorter text, no terminator after a text of 16 bytes or more.
inline constexpr std::size_t kDisplayLineSize = 16;

// A field with no content carries 15 spaces (and its NUL).
inline constexpr const char* kFillerText = "               ";

// Writes the field for `text` (null counts as empty) into `field`.
void putDisplayLine(std::uint8_t* field, const char* text);

}  // namespace orveka
