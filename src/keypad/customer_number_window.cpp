#include "keypad/customer_number_window.h"

namespace orveka {

void CustomerNumberWindow::OnCancel() {
  takeTypedText();
  EndDialog(ui::kIdCancel);
}

bool CustomerNumberWindow::PreTranslateMessage(const ui::Message& message) {
  if (message.id == ui::kWmKeyDown) {
    if (message.wParam == ui::kVkReturn) OnOK();
    if (message.wParam == ui::kVkEscape) OnCancel();
  }
  return false;
}

bool CustomerNumberWindow::OnMessage(const ui::Message& message) {
  if (message.id != ui::kWmUser + 1) return false;
  OnOK();
  return true;
}

}  // namespace orveka
