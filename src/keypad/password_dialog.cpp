/*
 * Ends the password window on Enter or Esc, then still passes the message to the base dialog.
 */
#include "keypad/password_dialog.h"

namespace orveka {

bool PasswordDialog::PreTranslateMessage(const ui::Message& message) {
  if (message.id == ui::kWmKeyDown) {
    if (message.wParam == ui::kVkReturn) OnOK();
    if (message.wParam == ui::kVkEscape) OnCancel();
  }
  return TextEntryDialog::PreTranslateMessage(message);
}

}  // namespace orveka
