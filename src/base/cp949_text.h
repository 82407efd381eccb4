#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orveka {

// Code page 949 bytes (the pad's text, up to the first NUL) as UTF-8; a byte that does not
// convert becomes '?' on its own and the rest is still converted. One converter per platform
// (cp949_text_posix.cpp: iconv; cp949_text_win32.cpp: the Windows code page).
std::string cp949ToUtf8(std::span<const std::uint8_t> text);

}  // namespace orveka
