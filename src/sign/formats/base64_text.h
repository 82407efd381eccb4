#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orveka {

// `bytes` in standard base64 (RFC 4648 section 4: A-Z a-z 0-9 + /, '=' padding, no line breaks),
// appended to `out`, whose room the caller has reserved (base64Length).
void appendBase64(std::span<const std::uint8_t> bytes, std::string& out);
constexpr std::size_t base64Length(std::size_t bytes) {
  return (bytes + 2) / 3 * 4;
}

}  // namespace orveka
