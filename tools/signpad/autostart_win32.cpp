/*
 * Writes or deletes one named value under the current user's Run key, so that Windows starts this
 * executable with the argument serve at logon. Both functions ask only for the right to set
 * values, close the key before they report, and turn the registry's status into a message and a
 * bool.
 */
#include <windows.h>

#include <string>

#include "autostart.h"

namespace orveka::signpad {
namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kEntry[] = L"OrvekaSignPadBridge";

}  // namespace

bool installAutostart(std::string* message) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // When the path does not fit, GetModuleFileNameW cuts it and returns the buffer size, here
  // MAX_PATH; a cut path must not be registered.
  if (length == 0 || length >= MAX_PATH) {
    *message = "cannot find signpad.exe's own path";
    return false;
  }
  // The quotes keep a path with spaces in one piece when Windows splits the command line.
  const std::wstring command = L"\"" + std::wstring(path, length) + L"\" serve";
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    *message = "cannot open HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    return false;
  }
  // A REG_SZ size is in bytes and includes the closing NUL, hence size() + 1 characters.
  const LONG written =
      RegSetValueExW(key, kEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                     static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  *message = written == ERROR_SUCCESS
                 ? "signpad serve starts when this user logs on (Run entry OrvekaSignPadBridge)"
                 : "cannot write the Run entry OrvekaSignPadBridge";
  return written == ERROR_SUCCESS;
}

bool removeAutostart(std::string* message) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    *message = "there is no Run entry OrvekaSignPadBridge";
    return true;
  }
  // A value that is already gone counts as removed, so a second removal succeeds too.
  const LONG removed = RegDeleteValueW(key, kEntry);
  RegCloseKey(key);
  *message = removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND
                 ? "signpad serve no longer starts at logon"
                 : "cannot remove the Run entry OrvekaSignPadBridge";
  return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}

}  // namespace orveka::signpad
