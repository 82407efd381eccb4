#pragma once

#include "ui/window_backend.h"

namespace orveka::ui {

enum class BackendKind { Headless, Gtk };

// ORVEKA_UI=headless or gtk forces a backend; otherwise a display (DISPLAY or WAYLAND_DISPLAY
// set and not empty) chooses GTK, and no display headless. Null arguments read as unset.
BackendKind chooseBackend(const char* uiSetting, const char* display, const char* waylandDisplay);

// The backend this process uses when none is installed; a chosen backend that cannot be loaded
// falls back to headless.
WindowBackend& platformBackend();

}  // namespace orveka::ui
