#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orveka::signpad {

// Text from the pad or for it, code page 949 up to the first NUL, as UTF-8 for a terminal or
// JSON; a byte that does not convert becomes '?'.
std::string padTextToUtf8(const std::uint8_t* bytes, std::size_t size);
// UTF-8 as code page 949 for the pad; false when a character has no code page 949 form.
bool utf8ToPadText(const std::string& text, std::string* out);

}  // namespace orveka::signpad
