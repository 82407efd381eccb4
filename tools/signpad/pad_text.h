#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orveka::signpad {

// Text from the pad or for it, code page 949 up to the first NUL, as UTF-8 for a terminal or
// JSON; a byte that does not convert becomes '?'.
std::string padTextToUtf8(const std::uint8_t* bytes, std::size_t size);

}  // namespace orveka::signpad
