#pragma once

#include <string>
#include <string_view>

namespace orveka::report {

// A text from outside the library (the pad, the caller, a setting) made fit for one line of the
// trace: printable UTF-8 stays as it is, a backslash becomes "\\", and every control character
// (C0, DEL, C1, line and paragraph separators) and every byte that is no valid UTF-8 becomes
// "\xHH" per byte, so no text can end a line or start a forged one.
std::string escapedForTrace(std::string_view text);

}  // namespace orveka::report
