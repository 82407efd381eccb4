/*
 * Changes nothing on the system: both functions only fill in the systemctl command to run by hand
 * and return false, so the caller knows that nothing was set or removed.
 */
#include "autostart.h"

namespace orveka::signpad {
namespace {

const char kUnitHelp[] =
    "on Linux the systemd user unit starts the bridge: systemctl --user enable --now "
    "orveka-signpad-bridge.service (installed with the tools package)";

}  // namespace

bool installAutostart(std::string* message) {
  *message = kUnitHelp;
  return false;
}

bool removeAutostart(std::string* message) {
  *message = std::string(kUnitHelp) +
             "; systemctl --user disable --now "
             "orveka-signpad-bridge.service stops it";
  return false;
}

}  // namespace orveka::signpad
