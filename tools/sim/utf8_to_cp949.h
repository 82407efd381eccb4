#pragma once

#include <string>

#include "base/cp949_text.h"

namespace orveka::sim {

// Code page 949 bytes (up to the first NUL) as UTF-8, as the library's trace shows them.
using orveka::cp949ToUtf8;
// UTF-8 as code page 949 bytes; empty when a character has no code page 949 form.
std::string utf8ToCp949(const std::string& text);

}  // namespace orveka::sim
