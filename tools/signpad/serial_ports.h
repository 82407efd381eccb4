#pragma once

#include <string>

namespace orveka::signpad {

// What `signpad ports` adds to the library's port list about pseudo-terminals.

// For a pseudo-terminal: which process serves its other side, e.g. "signpad sim (pid 42)";
// empty when it is not a pseudo-terminal or nobody can be seen serving it.
std::string pseudoTerminalServer(const std::string& device);

}  // namespace orveka::signpad
