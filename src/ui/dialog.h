#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/message_queue.h"
#include "ui/window_backend.h"
#include "ui/window_messages.h"

namespace orveka::ui {

// A modal dialog built from one of the library's templates, the stand-in for the window class
// the controllers derive from. The modal loop runs on the thread that calls DoModal; messages,
// control changes and timers may come from any thread.
//
// Helper names are lower case where Win32 headers define the upper-case name as a macro
// (PostMessage, SetDlgItemText), so a Win32 backend can include both.
class Dialog : private DialogInput {
 public:
  explicit Dialog(int templateId);
  ~Dialog() override;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Creates the window, calls OnInitDialog, shows it and runs the loop until EndDialog. Returns
  // the value given to EndDialog, or kNoWindow when no window can be created.
  std::intptr_t DoModal();
  // Ends the loop after the message being handled; the window goes when DoModal returns.
  void EndDialog(std::intptr_t result);

  // Opens the message queue ahead of DoModal, so messages posted before the window exists are
  // handled once it does (a reader that answers at once is not lost). DoModal opens it itself
  // when this was not called.
  void acceptMessages();
  // Any thread. False, and the message dropped, when the dialog takes no messages.
  bool postMessage(std::uint32_t id, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  // True from DoModal's window creation until its return.
  bool isOpen() const;

  // Control access by id; any thread. A control that does not exist reads as empty, disabled.
  void setItemText(int controlId, std::string_view text);
  std::string itemText(int controlId) const override;
  void enableItem(int controlId, bool enabled);
  bool itemEnabled(int controlId) const override;
  // Tells the window that a drawing area's picture changed (itemPicture has it); any thread.
  void pictureChanged(int controlId);

  // Timers (any thread): OnTimer(id) every ms until KillTimer; setting an id again restarts it.
  void SetTimer(unsigned id, std::uint32_t ms);
  // The same, its first period counted from `since` (a moment already past: when the event it
  // times happened, learnt late), the next ones from each time it came due.
  void setTimerFrom(unsigned id, std::uint32_t ms, std::chrono::steady_clock::time_point since);
  void KillTimer(unsigned id);

  int templateId() const { return template_->id; }

  // orveka_cancel's way in: any thread, also a signal handler (an atomic store, no lock, no
  // allocation); the cancel's wake-up then has postPendingCancel run, which acts as on Esc.
  void requestCancel() { cancelRequested_.store(true); }
  // The Esc key for a cancel requested and not yet posted (any thread that may lock).
  void postPendingCancel();

 protected:
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }
  virtual void OnTimer(unsigned /*id*/) {}
  // A button other than IDOK and IDCANCEL was pressed.
  virtual void OnCommand(int /*controlId*/) {}
  // Sees every message first; true means handled. The base gives the standard dialog keys:
  // Enter presses the default button (IDOK when there is none), Esc presses IDCANCEL; a
  // disabled target button takes nothing.
  virtual bool PreTranslateMessage(const Message& message);
  // The message map: messages beyond the standard ones; true when handled.
  virtual bool OnMessage(const Message& /*message*/) { return false; }

 private:
  struct Control {
    int id;
    ControlKind kind;
    std::uint32_t styles;
    std::string text;
    bool enabled;
  };
  struct Timer {
    unsigned id;
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point due;
  };

  bool post(const Message& message) override;
  bool operatorEdits(int controlId, std::string_view utf8) override;

  void dispatch(const Message& message);
  void pressButton(int controlId);
  bool takeDueTimer(Message& out);
  std::uint32_t msUntilNextTimer() const;
  static std::uint32_t msUntil(std::chrono::steady_clock::time_point due);
  // The wait limit ran out: the window ends as orveka_cancel would end it.
  void endAsCancelled();
  Control* findControl(int controlId);
  // Clears every control's text and drops the controls; the window is gone or not yet made.
  void wipeControls();
  const Control* findControl(int controlId) const;

  const DialogTemplate* template_;
  MessageQueue queue_;
  mutable std::mutex mutex_;  // guards controls_, timers_ and window_
  std::vector<Control> controls_;
  std::vector<Timer> timers_;
  std::unique_ptr<BackendWindow> window_;
  std::atomic<bool> cancelRequested_{false};
  bool ended_ = false;
  std::intptr_t result_ = 0;
};

// orveka_cancel: when a dialog is open, ends it as its Esc key would and returns 1; else 0.
// Async-signal-safe.
int cancelOpenDialog();

}  // namespace orveka::ui
