#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orveka::bridge {

// Standard base64 (RFC 4648, with padding), for the pictures sent over the bridge.
std::string base64Encode(std::string_view bytes);
// nullopt for anything that is not well-formed padded base64 (no whitespace taken).
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace orveka::bridge
