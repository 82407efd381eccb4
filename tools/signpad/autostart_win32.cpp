/*
 * Starts the bridge launcher with the user's logon through a per-user Run entry in the registry.
 * Installing finds the launcher beside the running program, writes the entry and then starts the
 * launcher at once. Removing deletes the entry first and then stops a running launcher, waiting a
 * bounded time. Each result is told in `message`, which must not be null.
 */
#include <windows.h>

#include <chrono>
#include <string>

#include "autostart.h"
#include "bridge_launcher/launcher_names.h"
#include "bridge_launcher/launcher_stop.h"

namespace orveka::signpad {
namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kEntry[] = L"OrvekaSignPadBridge";
// The launcher stops its bridge within 15 s (a call under way cancelled): a margin beyond it.
constexpr std::chrono::seconds kStopBound{20};

// With length -1 the size includes the final null: "abc" gives 4, so the string gets 3 characters.
// A size of 1 is empty text and 0 a failure; both return an empty string.
std::string narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  return out;
}

// signpad-bridge.exe beside this signpad.exe, or nothing when it is not there.
std::wstring launcherPath(std::string* message) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A length equal to the buffer size means that the path was cut off, and a cut path would name
  // the wrong folder.
  if (length == 0 || length >= MAX_PATH) {
    *message = "cannot find signpad.exe's own path";
    return {};
  }
  const std::wstring own(path, length);
  const std::wstring folder = own.substr(0, own.find_last_of(L'\\') + 1);
  const std::wstring launcher = folder + launcher::kLauncherFile;
  if (GetFileAttributesW(launcher.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *message = "signpad-bridge.exe is not beside signpad.exe in " + narrow(folder) +
               ": it keeps the bridge running (it ships with signpad.exe)";
    return {};
  }
  return launcher;
}

// Started at once, as a logon would: the bridge runs from now on, not from the next logon.
bool startLauncher(const std::wstring& launcher) {
  // Quoted so that a path with spaces stays one argument. It is a local string because
  // CreateProcessW may write into the command line it is given.
  std::wstring command = L"\"" + launcher + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(launcher.c_str(), command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                      nullptr, nullptr, &startup, &started)) {
    return false;
  }
  // Closing the handles does not end the launcher; it only gives up our hold on it.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return true;
}

}  // namespace

bool installAutostart(std::string* message) {
  const std::wstring launcher = launcherPath(message);
  if (launcher.empty()) return false;
  const std::wstring command = L"\"" + launcher + L"\"";
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    *message = "cannot open HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    return false;
  }
  // The byte count includes the terminating null, which a REG_SZ value should carry.
  const LONG written =
      RegSetValueExW(key, kEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                     static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (written != ERROR_SUCCESS) {
    *message = "cannot write the Run entry OrvekaSignPadBridge";
    return false;
  }
  // The entry is already written here and stays, so this false means "not running now", not "not
  // installed".
  if (!startLauncher(launcher)) {
    *message =
        "the bridge starts when this user logs on (Run entry OrvekaSignPadBridge), but "
        "signpad-bridge.exe did not start now";
    return false;
  }
  *message =
      "the bridge runs now, without a window, and starts when this user logs on (Run entry "
      "OrvekaSignPadBridge: signpad-bridge.exe, which starts it again when it ends; its log is "
      "%TEMP%\\signpad-bridge.log)";
  return true;
}

bool removeAutostart(std::string* message) {
  HKEY key = nullptr;
  // Starts as "not found", so a missing key or entry counts as already removed and a second call
  // still succeeds.
  LONG removed = ERROR_FILE_NOT_FOUND;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    removed = RegDeleteValueW(key, kEntry);
    RegCloseKey(key);
  }
  if (removed != ERROR_SUCCESS && removed != ERROR_FILE_NOT_FOUND) {
    *message = "cannot remove the Run entry OrvekaSignPadBridge";
    return false;
  }
  // Reached even when there was no entry, so a launcher started in some other way is stopped too.
  switch (launcher::stopRunningLauncher(kStopBound)) {
    case launcher::LauncherStop::kStillRunning:
      *message =
          "the Run entry is removed, but the running signpad-bridge.exe did not end within " +
          std::to_string(kStopBound.count()) + " s";
      return false;
    case launcher::LauncherStop::kStopped:
      *message = "the bridge is stopped and no longer starts at logon";
      return true;
    case launcher::LauncherStop::kNoneRunning:
      break;
  }
  *message = "the bridge no longer starts at logon";
  return true;
}

}  // namespace orveka::signpad
