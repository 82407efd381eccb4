#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orveka::evidence {

using Sha256 = std::array<std::uint8_t, 32>;

// The SHA-256 of a whole file, the document a signature is bound to: nullopt with `error` set
// when it cannot be read. OpenSSL on Linux, the CNG (bcrypt) on Windows.
std::optional<Sha256> sha256OfFile(const std::string& path, std::string* error);
// The SHA-256 of bytes in memory (a PDF's first revision).
Sha256 sha256Of(const std::uint8_t* data, std::size_t size);

}  // namespace orveka::evidence
