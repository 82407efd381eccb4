#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orveka::signpad {

// The library's port list (orveka_list_ports), the tool's one source for the machine's ports,
// their by-id names and the devices the COM<n> settings lead to; nullopt when it cannot be read.
std::optional<nlohmann::json> libraryPortList();

// The listed port that the setting COM<n> (`name`) leads to; nullptr when none.
const nlohmann::json* portOfSetting(const nlohmann::json& ports, const std::string& name);

// The device of a listed port (/dev/ttyUSB0, COM5); empty when the list gives none.
std::string deviceOf(const nlohmann::json& port);

// The by-id names of a listed port.
std::vector<std::string> byIdNamesOf(const nlohmann::json& port);

// The full by-id path that `name` stands for: a name the list gives, or its last part alone;
// nullopt when no listed port has it.
std::optional<std::string> listedByIdPath(const nlohmann::json& ports, const std::string& name);

}  // namespace orveka::signpad
