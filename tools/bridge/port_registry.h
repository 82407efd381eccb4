#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "peer_owner.h"

namespace orveka::bridge {

// A shared host's registrations (docs/bridge/shared-hosts.md): a bridge on a port other than the
// well-known one says so in a sticky folder that every user may add to, in a file of its own
// that only its user can have made; the bridge on the well-known port reads them to point another
// user's connection to that user's bridge.
//
// The seam of each platform:
// - defaultRegistrationFolder: where the package makes the folder; empty where registration
//   is not made (Windows, for now).
// - registerPort: a new file with a random name, created so that nothing already there (a link,
//   another user's file) is followed or reused, holding registrationText(port); removed when the
//   object goes. nullptr, with the reason in *note, where it cannot be (no folder: the bridge
//   serves on unregistered).
// - pointerPortFor: among the registrations whose owner is the peer's user (regular files, not
//   links, well-formed), the newest whose port that user alone listens on, on the loopback, now
//   (the kernel's table); nullopt with the reason otherwise.
// - otherUsersHoldingPort: who listens on the loopback port (every socket listening on a
//   loopback or wildcard address of it, IPv4 or IPv6) when they are all users other than this
//   process's ("uid 0", for the log), by the kernel's table; nullopt when nobody listens there,
//   this user is among them, or it cannot be told (Windows, for now). A bridge whose port was not
//   given picks a port of its own then, instead of failing to start.

class PortRegistration {
 public:
  PortRegistration() = default;
  virtual ~PortRegistration() = default;
  PortRegistration(const PortRegistration&) = delete;
  PortRegistration& operator=(const PortRegistration&) = delete;
  // The file's path, for the log.
  virtual std::string path() const = 0;
};

std::string defaultRegistrationFolder();

std::unique_ptr<PortRegistration> registerPort(const std::string& folder, std::uint16_t port,
                                               std::string* note);

std::optional<std::uint16_t> pointerPortFor(const std::string& folder, const PeerCheck& peer,
                                            std::string* why);

std::optional<std::string> otherUsersHoldingPort(std::uint16_t port);

}  // namespace orveka::bridge
