#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orveka::signpad {

// Points the setting COM<n> at a device for as long as the object lives, then puts back what
// was there before (or removes the value).
class PortSetting {
 public:
  PortSetting() = default;
  ~PortSetting() { restore(); }
  PortSetting(const PortSetting&) = delete;
  PortSetting& operator=(const PortSetting&) = delete;

  // `name` is "COM<n>" with n from 1 to 255. False with `error` set when it cannot be written.
  bool point(const std::string& name, const std::string& devicePath, std::string* error);
  void restore();

  static bool validName(const std::string& name);

 private:
  std::string name_;
  std::optional<std::string> previous_;
  bool written_ = false;
};

// Where the settings are kept, for people to read ("the folder ...").
std::string settingsLocation();
// What settingsLocation() names: "folder", or "key" for the registry key.
const char* settingsLocationKind();
// Why there are no COM<n> settings here (on Windows port n opens COMn itself); null where
// they name the device each port opens.
const char* noPortSettingsReason();
// The lines of `signpad config --help` about COM<n>, and the help of the calls' --port.
extern const char kPortSettingHelp[];
extern const char kPortOptionHelp[];
// The COM<n> settings that exist, in the order of n.
std::vector<std::string> storedPortSettings();
// Removes the value `name` (nothing to do when it does not exist); false with `error` set.
bool removeSetting(const std::string& name, std::string* error);

}  // namespace orveka::signpad
