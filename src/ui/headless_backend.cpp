/*
 * Supplies a window that ignores each change made to it and brings no input, leaving the dialog to
 * wait on its message queue through the default waitForInput.
 */
#include "ui/headless_backend.h"

namespace orveka::ui {
namespace {

class HeadlessWindow final : public BackendWindow {
 public:
  void show() override {}
  void setItemText(int, std::string_view) override {}
  void enableItem(int, bool) override {}
};

}  // namespace

std::unique_ptr<BackendWindow> HeadlessBackend::create(const DialogTemplate&, DialogInput&) {
  return std::make_unique<HeadlessWindow>();
}

HeadlessBackend& headlessBackend() {
  static HeadlessBackend backend;
  return backend;
}

}  // namespace orveka::ui
