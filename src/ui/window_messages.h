#pragma once

#include <cstdint>

namespace orveka::ui {

// The window-system values the dialogs and their controllers speak in. They keep the numbers the
// pad library has always used, so a Win32 backend passes them through unchanged.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kNoId = -1;  // static texts that are never addressed
// What DoModal returns when no window can be created (the Win32 dialog functions' -1).
inline constexpr int kNoWindow = -1;
// The failure line of a call whose window could not be made.
inline constexpr const char* kNoWindowText =
    "no window could be made (the process has no desktop); ORVEKA_UI=headless runs the call "
    "without windows";

inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmKeyDown = 0x0100;
inline constexpr std::uint32_t kWmCommand = 0x0111;  // wParam: the id of the button pressed
inline constexpr std::uint32_t kWmTimer = 0x0113;    // wParam: the timer id
inline constexpr std::uint32_t kWmUser = 0x0400;

inline constexpr std::uintptr_t kVkReturn = 13;
inline constexpr std::uintptr_t kVkEscape = 27;

struct Message {
  std::uint32_t id = 0;
  std::uintptr_t wParam = 0;
  std::intptr_t lParam = 0;
};

}  // namespace orveka::ui
