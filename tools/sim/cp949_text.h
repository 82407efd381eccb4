#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orveka::sim {

// Code page 949 bytes (up to the first NUL) as UTF-8; bytes that do not convert become '?'.
std::string cp949ToUtf8(std::span<const std::uint8_t> text);
// UTF-8 as code page 949 bytes; empty when a character has no code page 949 form.
std::string utf8ToCp949(const std::string& text);

}  // namespace orveka::sim
