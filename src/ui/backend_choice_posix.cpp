#include <cstdlib>

#include "ui/backend_choice.h"
#include "ui/gtk_module_loader.h"
#include "ui/headless_backend.h"

namespace orveka::ui {

WindowBackend& platformBackend() {
  const BackendKind kind = chooseBackend(std::getenv("ORVEKA_UI"), std::getenv("DISPLAY"),
                                         std::getenv("WAYLAND_DISPLAY"));
  if (kind == BackendKind::Gtk) {
    // Any failure (no module, no display) leaves the operator with the pad and the timers.
    if (WindowBackend* gtk = loadGtkBackend()) return *gtk;
  }
  return headlessBackend();
}

}  // namespace orveka::ui
