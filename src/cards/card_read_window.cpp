#include "cards/card_read_window.h"

namespace orveka {

bool CardReadWindow::PreTranslateMessage(const ui::Message& message) {
  if (message.id == ui::kWmKeyDown) {
    if (message.wParam == ui::kVkReturn) OnOK();
    if (message.wParam == ui::kVkEscape) OnCancel();
  }
  return false;
}

}  // namespace orveka
