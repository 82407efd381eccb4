#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace orveka::evidence {

using Sha256 = std::array<std::uint8_t, 32>;

// The SHA-256 of a whole file, the document a signature is bound to: nullopt with `error` set
// when it cannot be read. OpenSSL on Linux, the CNG (bcrypt) on Windows.
std::optional<Sha256> sha256OfFile(const std::string& path, std::string* error);

}  // namespace orveka::evidence
