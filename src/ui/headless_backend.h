#pragma once

#include "ui/window_backend.h"

namespace orveka::ui {

// No window at all: the pad, the timers and orveka_cancel end a dialog.
class HeadlessBackend final : public WindowBackend {
 public:
  const char* name() const override { return "headless"; }
  std::unique_ptr<BackendWindow> create(const DialogTemplate& dialogTemplate,
                                        DialogInput& input) override;
};

HeadlessBackend& headlessBackend();

}  // namespace orveka::ui
