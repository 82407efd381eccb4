#include <cstdlib>
#include <string_view>

#include "ui/backend_choice.h"
#include "ui/backend_win32/win32_backend.h"
#include "ui/headless_backend.h"

namespace orveka::ui {

// Real dialogs unless ORVEKA_UI=headless asks for none (tests and unattended runs).
WindowBackend& platformBackend() {
  const char* forced = std::getenv("ORVEKA_UI");
  if (forced != nullptr && std::string_view(forced) == "headless") return headlessBackend();
  return win32Backend();
}

}  // namespace orveka::ui
