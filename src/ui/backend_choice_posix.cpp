#include <cstdlib>

#include "ui/backend_choice.h"
#include "ui/headless_backend.h"

namespace orveka::ui {

WindowBackend& platformBackend() {
  // The GTK module is not built yet: a display still gets the headless backend for now.
  [[maybe_unused]] const BackendKind kind = chooseBackend(
      std::getenv("ORVEKA_UI"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
  return headlessBackend();
}

}  // namespace orveka::ui
