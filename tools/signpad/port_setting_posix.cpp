/*
 * Keeps the COM<n> settings through FolderSettings and finds the existing ones by the file names
 * in its folder. point() saves the value it replaces in previous_ and sets written_ only after the
 * write succeeded. restore(), which the destructor also calls, uses both to write the old value
 * back, or to remove the setting when there was none. An object remembers a single name and a
 * single earlier value, so one that has pointed a setting needs restore() before it points
 * another.
 */
#include "port_setting.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "settings/folder_settings_posix.h"

namespace orveka::signpad {

bool PortSetting::point(const std::string& name, const std::string& devicePath,
                        std::string* error) {
  if (!validName(name)) {
    *error = "\"" + name + "\" is not a port setting (COM1 to COM255)";
    return false;
  }
  FolderSettings settings;
  std::vector<std::uint8_t> old(4096);
  const ValueRead read = settings.read(name.c_str(), old);
  if (read.status == ValueStatus::Ok) {
    // Only the first read.size bytes belong to the value; the rest of the 4096-byte buffer is
    // filling.
    previous_ = std::string(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(read.size));
  }
  const std::vector<std::uint8_t> bytes(devicePath.begin(), devicePath.end());
  if (!settings.write(name.c_str(), bytes)) {
    *error = "cannot write the setting " + name;
    return false;
  }
  name_ = name;
  written_ = true;
  return true;
}

void PortSetting::restore() {
  if (!written_) return;
  // Cleared first, so that the destructor does nothing after an explicit restore().
  written_ = false;
  FolderSettings settings;
  if (previous_) {
    const std::vector<std::uint8_t> bytes(previous_->begin(), previous_->end());
    settings.write(name_.c_str(), bytes);
    return;
  }
  std::string ignored;
  removeSetting(name_, &ignored);
}

std::string settingsLocation() {
  return FolderSettings::keyFolder();
}

const char* settingsLocationKind() {
  return "folder";
}

const char* noPortSettingsReason() {
  return nullptr;
}

const char kPortSettingHelp[] =
    "  COM<n>      the device that port n opens (1 to 255), e.g. COM5 /dev/ttyUSB0, or\n"
    "              COM5 --by-id NAME for the adapter's name in /dev/serial/by-id\n";
const char kPortOptionHelp[] =
    "the pad's port number, 1 to 255 (the setting COM<N> names its device)";

std::vector<std::string> storedPortSettings() {
  std::vector<std::string> names;
  // With an error code, a folder that cannot be opened gives an empty loop instead of an
  // exception, and so an empty list.
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(FolderSettings::keyFolder(), error)) {
    const std::string name = entry.path().filename().string();
    if (PortSetting::validName(name)) names.push_back(name);
  }
  // Comparing lengths first gives the order of the numbers: COM5 comes before COM10, which plain
  // text order would put the other way round.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return names;
}

bool removeSetting(const std::string& name, std::string* error) {
  // Through the store, which also removes what killed writes left beside the value.
  FolderSettings store;
  if (store.remove(name.c_str())) return true;
  *error = "cannot remove " + name + ": " + std::strerror(errno);
  return false;
}

}  // namespace orveka::signpad
