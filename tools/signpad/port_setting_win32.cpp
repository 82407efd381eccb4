/*
 * Answers for a platform without COM<n> settings: point() fails with a fixed text, restore() has
 * nothing to undo and the list of stored settings is empty. The text that point() reports is the
 * one noPortSettingsReason() returns. Only removeSetting() works on the registry, where it deletes
 * a value of the key that settingsLocation() names.
 */
#include <windows.h>

#include "port_setting.h"
#include "settings/registry_settings_win32.h"

namespace orveka::signpad {

namespace {
const char kNoPortSettings[] =
    "there are no COM<n> settings on Windows: port n opens the Windows port COMn itself";
}  // namespace

bool PortSetting::point(const std::string&, const std::string&, std::string* error) {
  *error = kNoPortSettings;
  return false;
}

void PortSetting::restore() {}

std::string settingsLocation() {
  return std::string("HKEY_CURRENT_USER\\") + RegistrySettings::kKeyPath;
}

const char* settingsLocationKind() {
  return "key";
}

const char* noPortSettingsReason() {
  return kNoPortSettings;
}

const char kPortSettingHelp[] =
    "  (no COM<n>: on Windows port n opens COMn itself, e.g. --port 5 opens COM5)\n";
const char kPortOptionHelp[] = "the pad's port number, 1 to 255: the COM port of that number";

std::vector<std::string> storedPortSettings() {
  return {};
}

bool removeSetting(const std::string& name, std::string* error) {
  HKEY key = nullptr;
  const LONG opened =
      RegOpenKeyExA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath, 0, KEY_SET_VALUE, &key);
  // Without the key there is no value either, which counts as success like a missing value below.
  if (opened == ERROR_FILE_NOT_FOUND) return true;
  // Starts as the result of opening, so that a key that cannot be opened is reported by the same
  // message as a failed deletion.
  LONG removed = opened;
  if (opened == ERROR_SUCCESS) {
    removed = RegDeleteValueA(key, name.c_str());
    RegCloseKey(key);
  }
  if (removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND) return true;
  *error = "cannot remove " + name + " from " + settingsLocation() + " (error " +
           std::to_string(removed) + ")";
  return false;
}

}  // namespace orveka::signpad
