#include "ui/backend_gtk/gtk_dialog_window.h"

#include <string>

#include "ui/backend_gtk/gtk_window_builder.h"

namespace orveka::ui::gtk {

GtkDialogWindow::GtkDialogWindow(GtkThread& thread, const DialogTemplate& dialogTemplate,
                                 DialogInput& input)
    : thread_(thread), widgets_(std::make_shared<WindowWidgets>()) {
  widgets_->dialogTemplate = &dialogTemplate;
  widgets_->input = &input;
  thread_.call([this] { buildWindow(*widgets_); });
}

GtkDialogWindow::~GtkDialogWindow() {
  thread_.call([this] { destroyWindow(*widgets_); });
}

void GtkDialogWindow::show() {
  thread_.call([this] { showWindow(*widgets_); });
}

// The three below come from any thread, often under the dialog's lock: queued, never waited for.
void GtkDialogWindow::setItemText(int controlId, std::string_view utf8) {
  thread_.post([widgets = widgets_, controlId, text = std::string(utf8)] {
    applyText(*widgets, controlId, text);
  });
}

void GtkDialogWindow::enableItem(int controlId, bool enabled) {
  thread_.post(
      [widgets = widgets_, controlId, enabled] { applyEnabled(*widgets, controlId, enabled); });
}

void GtkDialogWindow::pictureChanged(int controlId) {
  // Every pen point says so; one redraw queued at a time shows them all.
  if (widgets_->redrawQueued.exchange(true)) return;
  thread_.post([widgets = widgets_, controlId] {
    widgets->redrawQueued.store(false);
    redrawControl(*widgets, controlId);
  });
}

}  // namespace orveka::ui::gtk
