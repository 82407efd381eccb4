/*
 * Fetches the library's port list as JSON and answers lookups in it. libraryPortList makes the
 * library call and yields only an array; the lookups then walk that value and treat missing or
 * mistyped members as absent. portOfSetting returns a pointer into the caller's list, which must
 * outlive it.
 */
#include "library_port_list.h"

#include "OrvekaSignPad.h"

namespace orveka::signpad {

namespace {

using Json = nlohmann::json;

// A member of a listed port that holds an array; empty when it is missing or of another type.
const Json& arrayIn(const Json& port, const char* member) {
  // Static, because the function returns a reference to it.
  static const Json kNone = Json::array();
  if (!port.is_object()) return kNone;
  const auto found = port.find(member);
  return found != port.end() && found->is_array() ? *found : kNone;
}

}  // namespace

std::optional<Json> libraryPortList() {
  // The list may grow between asking for its length and copying it: a few tries.
  std::vector<char> text(4096);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int length = orveka_list_ports(text.data(), static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    // Only a length below the buffer size counts as complete. A length of 4096 on the first try
    // leads to another with 4096 * 2 + 1 = 8193 bytes.
    if (static_cast<std::size_t>(length) < text.size()) {
      // The final false turns off exceptions: malformed text gives a discarded value, which
      // is_array() rejects.
      Json ports = Json::parse(text.data(), text.data() + length, nullptr, false);
      if (!ports.is_array()) return std::nullopt;
      return ports;
    }
    text.resize(static_cast<std::size_t>(length) * 2 + 1);
  }
  return std::nullopt;
}

const Json* portOfSetting(const Json& ports, const std::string& name) {
  for (const Json& port : ports) {
    for (const Json& setting : arrayIn(port, "settings")) {
      if (setting.is_string() && setting.get<std::string>() == name) return &port;
    }
  }
  return nullptr;
}

std::string deviceOf(const Json& port) {
  if (!port.is_object()) return {};
  const auto found = port.find("device");
  return found != port.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::vector<std::string> byIdNamesOf(const Json& port) {
  std::vector<std::string> names;
  for (const Json& name : arrayIn(port, "byId")) {
    if (name.is_string()) names.push_back(name.get<std::string>());
  }
  return names;
}

std::optional<std::string> listedByIdPath(const Json& ports, const std::string& name) {
  // An empty name would otherwise match a path that ends in '/'.
  if (name.empty()) return std::nullopt;
  for (const Json& port : ports) {
    for (const std::string& path : byIdNamesOf(port)) {
      // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is compared.
      if (path == name || path.substr(path.rfind('/') + 1) == name) return path;
    }
  }
  return std::nullopt;
}

}  // namespace orveka::signpad
