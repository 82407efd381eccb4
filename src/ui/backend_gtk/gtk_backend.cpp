// The module's entry point: the GTK window backend for the core library.
#include "ui/backend_gtk/gtk_dialog_window.h"
#include "ui/backend_gtk/gtk_module_abi.h"
#include "ui/backend_gtk/gtk_thread.h"

namespace orveka::ui::gtk {
namespace {

class GtkBackend final : public WindowBackend {
 public:
  explicit GtkBackend(GtkThread& thread) : thread_(thread) {}
  const char* name() const override { return "gtk"; }
  std::unique_ptr<BackendWindow> create(const DialogTemplate& dialogTemplate,
                                        DialogInput& input) override {
    return std::make_unique<GtkDialogWindow>(thread_, dialogTemplate, input);
  }

 private:
  GtkThread& thread_;
};

}  // namespace
}  // namespace orveka::ui::gtk

extern "C" __attribute__((visibility("default"))) orveka::ui::WindowBackend* orveka_gtk_backend(
    int interfaceVersion) {
  using namespace orveka::ui;
  // Checked before GTK is touched, so a caller with another version gets null without starting the
  // thread.
  if (interfaceVersion != gtk_module::kInterfaceVersion) return nullptr;
  gtk::GtkThread* thread = gtk::GtkThread::instance();
  if (thread == nullptr) return nullptr;
  // Built by the first call that finds a running thread. A failed start returns before this line,
  // so a later call can still succeed. The static owns the object, and the caller must not delete
  // it.
  static gtk::GtkBackend backend(*thread);
  return &backend;
}
