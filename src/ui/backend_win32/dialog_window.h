#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

#include "ui/backend_win32/bitmap_look.h"
#include "ui/backend_win32/drawing_area.h"
#include "ui/window_backend.h"

namespace orveka::ui::win32 {

// One dialog made from the module's dialog resource, owned by the thread that runs the
// dialog's loop. Other threads never touch the window directly: their control changes are
// posted to it and applied on its thread from the dialog's current view of the control.
class DialogWindow final : public BackendWindow {
 public:
  // Null when the window system cannot make the window (no resource, no display).
  static std::unique_ptr<DialogWindow> create(const DialogTemplate& dialogTemplate,
                                              DialogInput& input);
  ~DialogWindow() override;
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  void show() override;
  void setItemText(int controlId, std::string_view utf8) override;
  void enableItem(int controlId, bool enabled) override;
  void pictureChanged(int controlId) override;
  // Runs the thread's window messages until the dialog's queue changes or maxMs pass.
  void waitForInput(MessageQueue& queue, std::uint32_t maxMs) override;

 private:
  // Ends the wait of waitForInput from any thread; shared with the queue's wake hook, which
  // may still be running when the window goes.
  struct WakeEvent {
    HANDLE handle = nullptr;
    ~WakeEvent();
  };

  DialogWindow(const DialogTemplate& dialogTemplate, DialogInput& input);
  static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
  void onCommand(WPARAM wParam, LPARAM lParam);
  void syncControl(int controlId);
  void pumpMessages();
  bool takeDialogKey(const MSG& message);
  void keepFocusOnAnEnabledControl();

  const DialogTemplate& template_;
  DialogInput& input_;
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
  bool ownerDisabled_ = false;
  std::shared_ptr<WakeEvent> wake_;
  MessageQueue* hookedQueue_ = nullptr;
  std::unique_ptr<BitmapLook> look_;  // null for the standard look
  std::vector<std::unique_ptr<DrawingArea>> drawingAreas_;
  bool applyingChange_ = false;  // our own SetWindowText is not the operator typing
  std::atomic<bool> repaintPosted_{false};
  bool quitSeen_ = false;
  WPARAM quitCode_ = 0;
};

}  // namespace orveka::ui::win32
