#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "ui/dialog_template.h"
#include "ui/window_backend.h"

namespace orveka::ui::gtk {

struct WindowWidgets;

// One template control and the widget that shows it. Signal handlers get a pointer to it.
struct ControlWidget {
  WindowWidgets* owner = nullptr;
  const ControlTemplate* control = nullptr;
  GtkWidget* widget = nullptr;
  std::string faceText;  // a bitmap button's text: its faces show it, no label does
};

// The GTK side of one dialog window. Everything but redrawQueued belongs to the GTK thread;
// tasks queued for a window that is already gone find `window` null and do nothing.
struct WindowWidgets {
  const DialogTemplate* dialogTemplate = nullptr;
  DialogInput* input = nullptr;  // null from the moment the window starts going
  GtkWidget* window = nullptr;
  std::vector<std::unique_ptr<ControlWidget>> controls;
  bool settingText = false;  // the dialog's own change, not the operator's typing
  std::atomic<bool> redrawQueued{false};

  ControlWidget* find(int controlId) {
    for (const auto& c : controls) {
      if (c->control->id == controlId) return c.get();
    }
    return nullptr;
  }
};

// The windows on screen now, the latest last. GTK thread only.
std::vector<WindowWidgets*>& shownWindows();

}  // namespace orveka::ui::gtk
