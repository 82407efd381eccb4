#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orveka::bridge {

// The ports a registration may name: the ones a bridge of an ordinary user can listen on, and the
// ones the JavaScript client follows a pointer to.
inline constexpr std::uint16_t kPointerPortMin = 1024;

// The longest registration read: "port=65535\n" and room to spare.
inline constexpr std::size_t kRegistrationBytesMax = 64;

// A registration file's text: "port=N\n" (the newline may be missing), N from 1024 to 65535 in
// decimal without a sign or a leading zero. Anything else, a byte more or less, is nullopt. Pure:
// the pointer's reader of other users' files and its fuzz target.
std::optional<std::uint16_t> registeredPort(std::string_view text);

// The text a bridge on `port` registers.
std::string registrationText(std::uint16_t port);

}  // namespace orveka::bridge
