/*
 * Routes window creation to DialogWindow and offers one shared backend.
 */
#include "ui/backend_win32/win32_backend.h"

#include "ui/backend_win32/dialog_window.h"

namespace orveka::ui {

std::unique_ptr<BackendWindow> Win32Backend::create(const DialogTemplate& dialogTemplate,
                                                    DialogInput& input) {
  return win32::DialogWindow::create(dialogTemplate, input);
}

Win32Backend& win32Backend() {
  // Built on the first call; C++ makes that initialization thread-safe.
  static Win32Backend backend;
  return backend;
}

}  // namespace orveka::ui
