#pragma once

#include <functional>
#include <thread>

namespace orveka::ui::gtk {

// The one thread of the process that touches GTK.
//
// POS programs call the library from any thread and the dialog's modal loop runs on the
// caller's thread, while GTK wants a single thread. So the module starts its own thread the
// first time a window is asked for: it initialises GTK and runs GLib's default main context
// for the rest of the process (never stopped, the module is never unloaded). Every widget
// operation is handed to it: `post` queues a task and returns at once (control changes, which
// the dialog makes under its own lock), `call` waits for the task (building, showing and
// destroying a window, which the dialog's thread does holding no lock). The GTK thread itself
// only ever takes the dialog's locks, never waits for another thread, so the two cannot
// deadlock.
class GtkThread {
 public:
  // The running thread; null when GTK cannot start (no display, or the program runs GLib's
  // default main context itself). A failed start is tried again by the next call.
  static GtkThread* instance();

  void post(std::function<void()> task);
  // Runs `task` on the GTK thread and returns when it has run (at once when already there).
  void call(const std::function<void()>& task);
  bool isCurrent() const { return std::this_thread::get_id() == id_; }

 private:
  GtkThread() = default;
  bool start();

  std::thread::id id_;
};

}  // namespace orveka::ui::gtk
