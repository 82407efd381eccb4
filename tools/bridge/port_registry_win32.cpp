#include "port_registry.h"

namespace orveka::bridge {

// Windows' registrations (a folder under %ProgramData% whose files only their creator may
// change, the owner SID read as the uid is on Linux) are not made yet: no registration, and no
// pointer for another user's connection, which is closed as before.

std::string defaultRegistrationFolder() {
  return {};
}

std::unique_ptr<PortRegistration> registerPort(const std::string&, std::uint16_t,
                                               std::string* note) {
  *note = "registering the port is not made on Windows yet";
  return nullptr;
}

std::optional<std::uint16_t> pointerPortFor(const std::string&, const PeerCheck&,
                                            std::string* why) {
  *why = "no registrations on Windows yet";
  return std::nullopt;
}

// Without registrations a picked port could not be found from the well-known one: the start
// fails on a taken port as it always did.
std::optional<std::string> otherUsersHoldingPort(std::uint16_t) {
  return std::nullopt;
}

}  // namespace orveka::bridge
