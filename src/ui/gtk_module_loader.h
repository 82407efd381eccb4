#pragma once

#include "ui/window_backend.h"

namespace orveka::ui {

// The GTK window backend from its module (beside the library's file, or at $ORVEKA_GTK_MODULE).
// Null when the module is missing, of another interface version, or GTK finds no display.
// Any thread; a module once loaded stays loaded for the life of the process.
WindowBackend* loadGtkBackend();

}  // namespace orveka::ui
