#include "ui/backend_choice.h"
#include "ui/headless_backend.h"

namespace orveka::ui {

// Until the Win32 dialogs from the library's resources land, Windows runs headless.
WindowBackend& platformBackend() {
  return headlessBackend();
}

}  // namespace orveka::ui
