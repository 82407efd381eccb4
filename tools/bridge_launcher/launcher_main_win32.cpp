// signpad-bridge.exe: keeps signpad serve running in the user's session, without a console
// window. Started by the Run entry that signpad serve --install-autostart (or the installer)
// writes; its arguments go to signpad serve as they are. It starts the bridge again when it
// ends (RestartBackoff), ends it with the session, and stops when asked
// (signpad-bridge.exe --stop, signpad serve --remove-autostart).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "bridge_child.h"
#include "command_line_tail.h"
#include "launcher_names.h"
#include "launcher_stop.h"
#include "restart_backoff.h"

namespace orveka::launcher {
namespace {

// How long a bridge asked to stop may take to end by itself (a call under way is cancelled).
constexpr DWORD kStopGraceMs = 10000;
constexpr DWORD kSessionEndGraceMs = 3000;
constexpr std::chrono::seconds kStopWaitForOthers{20};
// A log grown past this is started anew at the bridge's next start.
constexpr LONGLONG kLogLimitBytes = 1 << 20;

std::wstring ownFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  const std::wstring full(path, length);
  return full.substr(0, full.find_last_of(L'\\') + 1);
}

// signpad-bridge.log in the user's temporary folder: the bridge's own log and the launcher's
// lines. A log, not a setting: nothing of it is needed to run, and an uninstall leaves no file
// of ours among the user's own.
std::wstring logPath() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return L"NUL";
  return std::wstring(folder, length) + L"signpad-bridge.log";
}

void trimLog(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return;
  const LONGLONG size = (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (size > kLogLimitBytes) DeleteFileW(path.c_str());
}

void logLine(const std::wstring& path, const std::string& text) {
  HANDLE log = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return;
  char stamp[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_s(&local, &now) == 0)
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const std::string line = std::string(stamp) + " signpad-bridge: " + text + "\r\n";
  DWORD written = 0;
  WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(log);
}

// The session's end reaches a process through its top-level windows: one that is never shown.
struct Session {
  BridgeChild* bridge = nullptr;
  bool ending = false;
};
Session session;

LRESULT CALLBACK sessionWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QUERYENDSESSION) return TRUE;
  if (message == WM_ENDSESSION && wParam) {
    // Windows ends the process soon after this returns: the bridge is stopped before.
    session.ending = true;
    if (session.bridge != nullptr) session.bridge->stop(kSessionEndGraceMs);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND makeSessionWindow(HINSTANCE instance) {
  WNDCLASSW type{};
  type.lpfnWndProc = sessionWindow;
  type.hInstance = instance;
  type.lpszClassName = L"OrvekaSignPadBridgeLauncher";
  RegisterClassW(&type);
  return CreateWindowExW(0, type.lpszClassName, L"signpad-bridge", WS_OVERLAPPED, 0, 0, 0, 0,
                         nullptr, nullptr, instance, nullptr);
}

// Waits up to `ms` for one of `handles` while the session window gets its messages: the index
// of the one signalled, or -1 when the time ran out or the session is ending.
int waitPumping(const HANDLE* handles, DWORD count, DWORD ms) {
  const ULONGLONG until = GetTickCount64() + ms;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (session.ending || now >= until) return -1;
    const DWORD woke = MsgWaitForMultipleObjects(count, handles, FALSE,
                                                 static_cast<DWORD>(until - now), QS_ALLINPUT);
    if (woke < WAIT_OBJECT_0 + count) return static_cast<int>(woke - WAIT_OBJECT_0);
    if (woke == WAIT_OBJECT_0 + count) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      continue;
    }
    if (woke == WAIT_FAILED) return -1;
  }
}

int keepBridge(HANDLE stopRequest) {
  const std::wstring folder = ownFolder();
  const std::wstring signpad = folder + L"signpad.exe";
  const std::wstring arguments = commandLineTail(GetCommandLineW());
  const std::wstring log = logPath();
  RestartBackoff backoff;
  for (;;) {
    trimLog(log);
    std::string why;
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<BridgeChild> bridge = BridgeChild::start(signpad, arguments, log, &why);
    std::optional<std::chrono::milliseconds> wait;
    if (bridge == nullptr) {
      logLine(log, why);
      wait = backoff.afterExit(false, 1, std::chrono::milliseconds(0));
    } else {
      session.bridge = bridge.get();
      logLine(log, "started signpad serve, process " + std::to_string(bridge->processId()));
      const HANDLE handles[] = {stopRequest, static_cast<HANDLE>(bridge->process())};
      int woke = -1;
      // Watched in slices: the session's end and the stop are seen within one.
      while (woke == -1 && !session.ending) woke = waitPumping(handles, 2, 60000);
      if (woke != 1) {
        if (!session.ending) {
          logLine(log, "stopping the bridge, as asked");
          bridge->stop(kStopGraceMs);
        }
        session.bridge = nullptr;
        return 0;
      }
      session.bridge = nullptr;
      const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - started);
      const unsigned long status = bridge->exitStatus();
      wait = backoff.afterExit(bridge->stopAskedFor(), status, ran);
      logLine(log,
              "signpad serve ended with exit status " + std::to_string(status) + " after " +
                  std::to_string(ran.count() / 1000) + " s" +
                  (wait ? "; starting it again in " + std::to_string(wait->count() / 1000) + " s"
                        : "; a stop asked for, so not again"));
    }
    if (!wait) return 0;
    if (waitPumping(&stopRequest, 1, static_cast<DWORD>(wait->count())) == 0 || session.ending) {
      return 0;
    }
  }
}

}  // namespace
}  // namespace orveka::launcher

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace orveka::launcher;
  if (commandLineTail(GetCommandLineW()) == L"--stop") {
    const LauncherStop stopped = stopRunningLauncher(kStopWaitForOthers);
    return stopped == LauncherStop::kStillRunning ? 1 : 0;
  }
  // One launcher a session: a second one (a Run entry per user and one per machine, or a start
  // by hand) leaves the running one be.
  HANDLE instanceMutex = CreateMutexW(nullptr, TRUE, kInstanceMutex);
  if (instanceMutex == nullptr) return 1;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(instanceMutex);
    return 0;
  }
  HANDLE stopRequest = CreateEventW(nullptr, TRUE, FALSE, kLauncherStopEvent);
  if (stopRequest == nullptr) return 1;
  // A stop asked of a launcher that has ended must not stop this one.
  ResetEvent(stopRequest);
  makeSessionWindow(instance);
  const int status = keepBridge(stopRequest);
  CloseHandle(stopRequest);
  ReleaseMutex(instanceMutex);
  CloseHandle(instanceMutex);
  return status;
}
