#pragma once

#include <string>

namespace orveka::test {

// UTF-8 text in code page 949, by the C library's own converter (an independent check of the
// library's byte spellings). Throws when a character has no code page 949 form.
std::string toCp949(const std::string& utf8);

}  // namespace orveka::test
