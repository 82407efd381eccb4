#pragma once

#include <string_view>

#include "ui/backend_gtk/gtk_window_widgets.h"

namespace orveka::ui::gtk {

// GTK thread only. Builds the hidden window of `widgets.dialogTemplate` with every control in
// its template state, wired to `widgets.input`.
void buildWindow(WindowWidgets& widgets);
void showWindow(WindowWidgets& widgets);
// Cuts the window off from its dialog and destroys it.
void destroyWindow(WindowWidgets& widgets);

void applyText(WindowWidgets& widgets, int controlId, std::string_view utf8);
void applyEnabled(WindowWidgets& widgets, int controlId, bool enabled);
void redrawControl(WindowWidgets& widgets, int controlId);

}  // namespace orveka::ui::gtk
