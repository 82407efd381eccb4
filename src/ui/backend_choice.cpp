/*
 * Keeps one process-wide override pointer that wins over the platform's backend at each lookup;
 * storing null in it brings the platform's choice back.
 */
#include "ui/backend_choice.h"

#include <atomic>
#include <string_view>

namespace orveka::ui {
namespace {

bool isSet(const char* value) {
  return value != nullptr && value[0] != '\0';
}

std::atomic<WindowBackend*>& installed() {
  static std::atomic<WindowBackend*> backend{nullptr};
  return backend;
}

}  // namespace

BackendKind chooseBackend(const char* uiSetting, const char* display, const char* waylandDisplay) {
  if (isSet(uiSetting)) {
    const std::string_view forced(uiSetting);
    // The match is exact: "GTK" or "x11" forces nothing and falls through to the display test.
    if (forced == "headless") return BackendKind::Headless;
    if (forced == "gtk") return BackendKind::Gtk;
  }
  return isSet(display) || isSet(waylandDisplay) ? BackendKind::Gtk : BackendKind::Headless;
}

WindowBackend& activeBackend() {
  WindowBackend* backend = installed().load(std::memory_order_acquire);
  return backend != nullptr ? *backend : platformBackend();
}

void installBackend(WindowBackend* backend) {
  installed().store(backend, std::memory_order_release);
}

}  // namespace orveka::ui
