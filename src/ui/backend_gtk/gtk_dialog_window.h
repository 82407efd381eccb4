#pragma once

#include <memory>

#include "ui/backend_gtk/gtk_thread.h"
#include "ui/backend_gtk/gtk_window_widgets.h"
#include "ui/window_backend.h"

namespace orveka::ui::gtk {

// A dialog's window as the dialog layer sees it: every member hands its work to the GTK
// thread. The widgets are shared with the tasks still queued for them, which find them gone
// once this object is destroyed.
class GtkDialogWindow final : public BackendWindow {
 public:
  GtkDialogWindow(GtkThread& thread, const DialogTemplate& dialogTemplate, DialogInput& input);
  ~GtkDialogWindow() override;
  GtkDialogWindow(const GtkDialogWindow&) = delete;
  GtkDialogWindow& operator=(const GtkDialogWindow&) = delete;

  void show() override;
  void setItemText(int controlId, std::string_view utf8) override;
  void enableItem(int controlId, bool enabled) override;
  void pictureChanged(int controlId) override;

 private:
  GtkThread& thread_;
  std::shared_ptr<WindowWidgets> widgets_;
};

}  // namespace orveka::ui::gtk
