#pragma once

#include <optional>
#include <string_view>

namespace orveka::bridge {

// The pad's COM port as a setting or an option gives it: "3" or "COM3" (any case), 1 to 255;
// nullopt for anything else. Pure.
std::optional<int> parsePadPort(std::string_view text);

}  // namespace orveka::bridge
