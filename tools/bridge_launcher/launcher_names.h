#pragma once

// The names by which signpad.exe and its launcher, signpad-bridge.exe, find each other in the
// user's session (the Local\ namespace: one launcher per logon session, other sessions apart).
namespace orveka::launcher {

// The launcher's file, beside signpad.exe.
inline constexpr wchar_t kLauncherFile[] = L"signpad-bridge.exe";
// Held by the running launcher for its whole life: a second one in the session ends at once, and
// whoever stops the launcher waits for it to be let go.
inline constexpr wchar_t kInstanceMutex[] = L"Local\\OrvekaSignPadBridgeLauncher";
// Set to ask the running launcher to stop its bridge and end.
inline constexpr wchar_t kLauncherStopEvent[] = L"Local\\OrvekaSignPadBridgeLauncherStop";
// Followed by the bridge's process id: set to ask that signpad serve to stop (it then ends with
// exit status 0). The launcher makes it before the bridge runs.
inline constexpr wchar_t kBridgeStopEventPrefix[] = L"Local\\OrvekaSignPadBridgeStop.";

}  // namespace orveka::launcher
