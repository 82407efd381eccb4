#pragma once

#include <string>

namespace orveka::signpad {

// Starting signpad serve with the user's session: on Windows a per-user Run entry for the
// launcher signpad-bridge.exe (install starts it now, remove stops it); on Linux the
// systemd user unit does it, and these say how. `message` says what was done, or why not.
bool installAutostart(std::string* message);
bool removeAutostart(std::string* message);

}  // namespace orveka::signpad
