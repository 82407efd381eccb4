#pragma once

#include "ui/window_backend.h"

namespace orveka::ui {

// Real dialogs from the module's own dialog and bitmap resources, run on the dialog's thread.
class Win32Backend final : public WindowBackend {
 public:
  const char* name() const override { return "win32"; }
  std::unique_ptr<BackendWindow> create(const DialogTemplate& dialogTemplate,
                                        DialogInput& input) override;
};

Win32Backend& win32Backend();

}  // namespace orveka::ui
