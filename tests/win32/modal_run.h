#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "ui/dialog.h"

// Finding and operating the library's windows from a test: a modal call on a thread of its own,
// the dialog it shows, and bounded waits.
namespace orveka::wintest {

// Polls `condition` every 20 ms; Wine is slow, so the bound is generous.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline std::wstring textOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

inline std::wstring classOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

inline BOOL CALLBACK findShownDialog(HWND window, LPARAM found) {
  if (classOf(window) == L"#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// The Esc key as the operator presses it: on the control that has the focus in the window's
// thread (the dialog itself when none has).
inline void pressEsc(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
  PostMessageW(info.hwndFocus != nullptr ? info.hwndFocus : window, WM_KEYDOWN, VK_ESCAPE, 0);
}

// Runs a modal call on a thread of its own, as a POS program's thread would, and finds the
// dialog window it shows.
class ModalRun {
 public:
  // `cancel` ends the call's dialog should the test stop half-way: the library's own
  // orveka_cancel for a call into the DLL.
  explicit ModalRun(std::function<std::intptr_t()> call,
                    std::function<int()> cancel = &ui::cancelOpenDialog)
      : cancel_(std::move(cancel)), thread_([this, call] {
          threadId_ = GetCurrentThreadId();
          result_ = call();
          done_ = true;
        }) {}
  ~ModalRun() {
    // A test that failed half-way still ends its window.
    while (!done_) {
      cancel_();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    thread_.join();
  }
  ModalRun(const ModalRun&) = delete;
  ModalRun& operator=(const ModalRun&) = delete;

  DWORD threadId() const { return threadId_; }
  HWND window(int timeoutMs = 15000) const {
    HWND found = nullptr;
    waitUntil(
        [&] {
          if (threadId_ != 0)
            EnumThreadWindows(threadId_, &findShownDialog, reinterpret_cast<LPARAM>(&found));
          return found != nullptr;
        },
        timeoutMs);
    return found;
  }
  bool finished(int timeoutMs = 15000) const {
    return waitUntil([this] { return done_.load(); }, timeoutMs);
  }
  bool done() const { return done_; }
  std::intptr_t result() const { return result_; }

 private:
  std::atomic<DWORD> threadId_{0};
  std::atomic<bool> done_{false};
  std::intptr_t result_ = 0;
  std::function<int()> cancel_;
  std::thread thread_;
};

}  // namespace orveka::wintest
