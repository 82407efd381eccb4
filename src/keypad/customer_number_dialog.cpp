/*
 * Ends the customer number window from its keys, its cancel path or a WM_USER + 1 message, keeping
 * the typed text either way.
 */
#include "keypad/customer_number_dialog.h"

namespace orveka {

void CustomerNumberDialog::OnCancel() {
  takeTypedText();
  EndDialog(ui::kIdCancel);
}

bool CustomerNumberDialog::PreTranslateMessage(const ui::Message& message) {
  if (message.id == ui::kWmKeyDown) {
    if (message.wParam == ui::kVkReturn) OnOK();
    if (message.wParam == ui::kVkEscape) OnCancel();
  }
  return false;
}

bool CustomerNumberDialog::OnMessage(const ui::Message& message) {
  if (message.id != ui::kWmUser + 1) return false;
  OnOK();
  return true;
}

}  // namespace orveka
