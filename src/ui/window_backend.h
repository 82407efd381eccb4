#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/message_queue.h"
#include "ui/window_messages.h"

namespace orveka::ui {

// What a backend may call on the dialog it shows. Every member may be called from any thread.
class DialogInput {
 public:
  virtual ~DialogInput() = default;
  // Queues operator input for the dialog's loop: kWmKeyDown (wParam: virtual key), kWmCommand
  // (wParam: button id), kWmClose. False when the dialog no longer takes messages.
  virtual bool post(const Message& message) = 0;
  // The operator changed an edit box's text. False for a control that does not take typing
  // (no such edit box, read-only or disabled).
  virtual bool operatorEdits(int controlId, std::string_view utf8) = 0;
  // The dialog's current view of a control: its text (UTF-8) and whether it is enabled.
  virtual std::string itemText(int controlId) const = 0;
  virtual bool itemEnabled(int controlId) const = 0;
  // The picture a drawing area (a Frame control) shows: `rows` gets height rows of
  // (width + 7) / 8 bytes, top row first, most significant bit leftmost, 1 = ink. False for a
  // control without one. Any thread; the default has none.
  virtual bool itemPicture(int /*controlId*/, int* /*width*/, int* /*height*/,
                           std::vector<std::uint8_t>* /*rows*/) const {
    return false;
  }
};

// One window as a backend shows it; destroying the object destroys the window.
//
// Contract of every member:
//  - show: makes the window visible (modal to the caller's windows where the system has that).
//  - setItemText, enableItem: mirror a change the dialog made to a control. Called from any
//    thread (a reader thread sets a field while the dialog's thread runs the loop); a backend
//    whose toolkit is single-threaded hands the change to its own thread.
//  - pictureChanged: the picture of a drawing area changed (DialogInput::itemPicture has the
//    new one); called from any thread, often (every pen point). Optional: the default ignores it.
//  - waitForInput: called on the dialog's thread when it has nothing to do. Returns when the
//    queue has a message, the queue was woken, or maxMs (MessageQueue::kForever: no limit)
//    passed. A backend with an event loop of its own runs it here and turns the operator's
//    input into DialogInput calls; the default suits backends without one.
class BackendWindow {
 public:
  virtual ~BackendWindow() = default;
  virtual void show() = 0;
  virtual void setItemText(int controlId, std::string_view utf8) = 0;
  virtual void enableItem(int controlId, bool enabled) = 0;
  virtual void pictureChanged(int /*controlId*/) {}
  virtual void waitForInput(MessageQueue& queue, std::uint32_t maxMs) { queue.waitFor(maxMs); }
};

// A window system: headless, a test operator, GTK 3, Win32.
//  - create: builds the window for a template (hidden until show), with every control in its
//    template state; `input` stays valid until the window is destroyed. Null when no window can
//    be made: the dialog then fails with -1 as DoModal does.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual const char* name() const = 0;
  virtual std::unique_ptr<BackendWindow> create(const DialogTemplate& dialogTemplate,
                                                DialogInput& input) = 0;
};

// The backend dialogs use: one installed by installBackend, else the platform's choice.
WindowBackend& activeBackend();
// For tests (a scripted operator): every dialog opened afterwards uses `backend`; null returns
// to the platform's choice. Not to be called while a dialog is open.
void installBackend(WindowBackend* backend);

}  // namespace orveka::ui
