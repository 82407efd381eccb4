#pragma once

#include <gtk/gtk.h>

#include "ui/backend_gtk/gtk_window_widgets.h"

namespace orveka::ui::gtk {

// "draw" handlers (GTK thread). The dialog's background picture, copied as the tiling plan
// says, under the controls; it returns FALSE so the controls draw over it.
gboolean paintBackground(GtkWidget* layout, cairo_t* cr, gpointer windowWidgets);
// A bitmap button: its face for the state (normal, pressed, focused, disabled), nothing else.
gboolean paintButtonFace(GtkWidget* button, cairo_t* cr, gpointer controlWidget);
// A drawing area: white, a sunken edge, and the dialog's picture of it scaled to fill it.
gboolean paintPictureArea(GtkWidget* area, cairo_t* cr, gpointer controlWidget);

}  // namespace orveka::ui::gtk
