#include "keypad/password_window.h"

namespace orveka {

bool PasswordWindow::PreTranslateMessage(const ui::Message& message) {
  if (message.id == ui::kWmKeyDown) {
    if (message.wParam == ui::kVkReturn) OnOK();
    if (message.wParam == ui::kVkEscape) OnCancel();
  }
  return ReaderWindow::PreTranslateMessage(message);
}

}  // namespace orveka
