#pragma once

#include <string>
#include <string_view>

namespace orveka::bridge {

// A log line that shows outside text as it is and cannot forge or hide anything: every control
// character (C0, DEL, C1), every format character (the direction overrides and isolates,
// zero-width characters, the byte order mark, tags) and the line and paragraph separators become
// \u{XXXX}; a byte that is not UTF-8 becomes \xNN; a backslash \\. Printable text stays.
std::string escapedForLog(std::string_view text);

}  // namespace orveka::bridge
