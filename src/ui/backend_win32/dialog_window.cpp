#include "ui/backend_win32/dialog_window.h"

#include <string>

#include "ui/backend_win32/module_resources.h"
#include "ui/backend_win32/wide_text.h"

namespace orveka::ui::win32 {
namespace {

// Private messages to the window, posted from any thread.
constexpr UINT kSyncControl = WM_APP + 1;  // wParam: control id
constexpr UINT kRepaintPictures = WM_APP + 2;

std::wstring windowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

}  // namespace

DialogWindow::WakeEvent::~WakeEvent() {
  if (handle != nullptr) CloseHandle(handle);
}

DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, DialogInput& input)
    : template_(dialogTemplate), input_(input) {
  if (template_.backgroundBitmap != 0) look_ = std::make_unique<BitmapLook>(template_);
}

std::unique_ptr<DialogWindow> DialogWindow::create(const DialogTemplate& dialogTemplate,
                                                   DialogInput& input) {
  std::unique_ptr<DialogWindow> window(new DialogWindow(dialogTemplate, input));
  window->wake_ = std::make_shared<WakeEvent>();
  window->wake_->handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (window->wake_->handle == nullptr) return nullptr;
  // Owned by the caller's active window, as a modal dialog of the POS program.
  HWND created =
      CreateDialogParamW(resourceModule(), MAKEINTRESOURCEW(dialogTemplate.id), GetActiveWindow(),
                         &DialogWindow::dialogProc, reinterpret_cast<LPARAM>(window.get()));
  if (created == nullptr) return nullptr;
  window->window_ = created;
  window->owner_ = GetWindow(created, GW_OWNER);
  for (const ControlTemplate& control : dialogTemplate.controls) {
    if (control.kind != ControlKind::Frame) continue;
    HWND item = GetDlgItem(created, control.id);
    if (item != nullptr) {
      window->drawingAreas_.push_back(std::make_unique<DrawingArea>(item, control.id, input));
    }
  }
  return window;
}

DialogWindow::~DialogWindow() {
  if (hookedQueue_ != nullptr) hookedQueue_->setWakeHook({});
  // The owner comes back before the dialog goes, so activation returns to it.
  if (ownerDisabled_) EnableWindow(owner_, TRUE);
  drawingAreas_.clear();
  if (window_ != nullptr) DestroyWindow(window_);
  // A quit request taken while the dialog ran belongs to the caller's own loop.
  if (quitSeen_) PostQuitMessage(static_cast<int>(quitCode_));
}

void DialogWindow::show() {
  // The dialog set up its controls in OnInitDialog; the window starts from that state.
  for (const ControlTemplate& control : template_.controls) {
    if (control.id != kNoId) syncControl(control.id);
  }
  if (look_ != nullptr) look_->sizeButtons(window_);
  if (owner_ != nullptr && IsWindowEnabled(owner_)) {
    EnableWindow(owner_, FALSE);
    ownerDisabled_ = true;
  }
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  keepFocusOnAnEnabledControl();
  UpdateWindow(window_);
}

void DialogWindow::setItemText(int controlId, std::string_view) {
  PostMessageW(window_, kSyncControl, static_cast<WPARAM>(controlId), 0);
}

void DialogWindow::enableItem(int controlId, bool) {
  PostMessageW(window_, kSyncControl, static_cast<WPARAM>(controlId), 0);
}

void DialogWindow::pictureChanged(int) {
  // Pen points come far faster than the screen is painted: one repaint request at a time.
  if (!repaintPosted_.exchange(true)) PostMessageW(window_, kRepaintPictures, 0, 0);
}

void DialogWindow::waitForInput(MessageQueue& queue, std::uint32_t maxMs) {
  if (hookedQueue_ != &queue) {
    if (hookedQueue_ != nullptr) hookedQueue_->setWakeHook({});
    hookedQueue_ = &queue;
    queue.setWakeHook([wake = wake_] { SetEvent(wake->handle); });
    return;  // something may have been posted before the hook: the loop looks again
  }
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    pumpMessages();
    DWORD timeout = INFINITE;
    if (maxMs != MessageQueue::kForever) {
      const ULONGLONG elapsed = GetTickCount64() - start;
      if (elapsed >= maxMs) return;
      timeout = static_cast<DWORD>(maxMs - elapsed);
    }
    const DWORD got = quitSeen_ ? WaitForSingleObject(wake_->handle, timeout)
                                : MsgWaitForMultipleObjectsEx(1, &wake_->handle, timeout,
                                                              QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (got != WAIT_OBJECT_0 + 1 || quitSeen_) return;  // woken, timed out or failed
  }
}

void DialogWindow::pumpMessages() {
  MSG message;
  while (!quitSeen_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quitSeen_ = true;
      quitCode_ = message.wParam;
      input_.post({kWmClose, 0, 0});
      break;
    }
    if (takeDialogKey(message)) continue;
    if (IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool DialogWindow::takeDialogKey(const MSG& message) {
  // Enter and Esc are the dialog's to judge (its PreTranslateMessage), not the system's.
  if (message.message != WM_KEYDOWN) return false;
  if (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE) return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
  input_.post({kWmKeyDown, message.wParam, 0});
  return true;
}

void DialogWindow::keepFocusOnAnEnabledControl() {
  HWND focus = GetFocus();
  if (focus != nullptr && IsWindowEnabled(focus) && (focus == window_ || IsChild(window_, focus))) {
    return;
  }
  HWND next = GetNextDlgTabItem(window_, nullptr, FALSE);
  SetFocus(next != nullptr && IsWindowEnabled(next) ? next : window_);
}

void DialogWindow::syncControl(int controlId) {
  HWND item = GetDlgItem(window_, controlId);
  if (item == nullptr) return;
  const std::wstring text = wideFromUtf8(input_.itemText(controlId));
  if (windowText(item) != text) {
    applyingChange_ = true;
    SetWindowTextW(item, text.c_str());
    applyingChange_ = false;
  }
  const bool enabled = input_.itemEnabled(controlId);
  if ((IsWindowEnabled(item) != FALSE) != enabled) {
    const bool hadFocus = GetFocus() == item;
    EnableWindow(item, enabled ? TRUE : FALSE);
    if (hadFocus && !enabled) keepFocusOnAnEnabledControl();
  }
}

void DialogWindow::onCommand(WPARAM wParam, LPARAM lParam) {
  const int controlId = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (lParam != 0 && code == EN_CHANGE) {
    if (applyingChange_) return;
    const std::string typed = utf8FromWide(windowText(reinterpret_cast<HWND>(lParam)));
    // A box that takes no typing shows the dialog's text again.
    if (!input_.operatorEdits(controlId, typed)) syncControl(controlId);
    return;
  }
  if (code != BN_CLICKED) return;
  // A click sent straight to a disabled button (BM_CLICK does not look) is not a press.
  if (lParam != 0 && IsWindowEnabled(reinterpret_cast<HWND>(lParam)) == FALSE) return;
  input_.post({kWmCommand, static_cast<std::uintptr_t>(controlId), 0});
}

INT_PTR CALLBACK DialogWindow::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DialogWindow*>(lParam);
    self->window_ = window;
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    return TRUE;  // the first tab stop takes the focus
  }
  auto* self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  return self == nullptr ? FALSE : self->handle(message, wParam, lParam);
}

INT_PTR DialogWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      onCommand(wParam, lParam);
      return TRUE;
    case WM_CLOSE:
      input_.post({kWmClose, 0, 0});
      return TRUE;
    case kSyncControl:
      syncControl(static_cast<int>(wParam));
      return TRUE;
    case kRepaintPictures:
      repaintPosted_.store(false);
      for (const auto& area : drawingAreas_) InvalidateRect(area->control(), nullptr, FALSE);
      return TRUE;
    default:
      break;
  }
  if (look_ != nullptr) {
    if (const std::optional<INT_PTR> handled = look_->handle(window_, message, wParam, lParam)) {
      return *handled;
    }
  }
  return FALSE;
}

}  // namespace orveka::ui::win32
