#pragma once

#include <optional>
#include <string>

namespace orveka::signpad {

// The settings of signpad serve, beside the library's own.
inline constexpr const char* kBridgePort = "Bridge-Port";
inline constexpr const char* kBridgeOrigins = "Bridge-Origins";
// The COM port of calls that name none: "3" or "COM3".
inline constexpr const char* kBridgePadPort = "Bridge-PadPort";
// Never shown by config show: only by signpad serve --show-token.
inline constexpr const char* kBridgeToken = "Bridge-Token";

// A text setting as stored, without NUL padding or a final newline; nullopt when missing or
// empty.
std::optional<std::string> readTextSetting(const char* name);
// The bridge token, created (32 random bytes as 64 hexadecimal digits) when there is none or
// the one stored is malformed; nullopt with the reason when it can be neither read nor made.
std::optional<std::string> bridgeToken(std::string* error);

}  // namespace orveka::signpad
