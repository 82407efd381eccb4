#pragma once

#include <string>

namespace orveka::signpad {

// Starting signpad serve with the user's session: on Windows a per-user Run entry; on Linux the
// systemd user unit does it, and these say how. `message` says what was done, or why not.
bool installAutostart(std::string* message);
bool removeAutostart(std::string* message);

}  // namespace orveka::signpad
