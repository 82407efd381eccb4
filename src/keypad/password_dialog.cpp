#include "keypad/password_dialog.h"

#include "keypad/display_line.h"
#include "keypad/keypad_texts.h"

namespace orveka {

int PasswordDialog::run(std::uint32_t port, std::uint32_t baud, char* result) {
  const DisplayLines lines = {keypadText::kPasswordPrompt, keypadText::kPleaseEnter,
                              keypadText::kProcessing, keypadText::kPleaseWait};
  Outcome outcome;
  outcome.request = [&] { return requestPasswordEntry(link, lines); };
  outcome.copyTypedText = [&] {
    copyIntoArea(result, kResultSize, typedText.data(), typedText.size());
  };
  outcome.copyPadAnswer = [&] { copyEntryAnswer(result, kResultSize, padAnswer); };
  return runExchange(port, baud, outcome);
}

bool PasswordDialog::OnInitDialog() {
  ReaderDialog::OnInitDialog();
  setItemText(kEditBox, "");
  return true;
}

void PasswordDialog::OnOK() {
  typedText = itemText(kEditBox);
  EndDialog(ui::kIdOk);
}

bool PasswordDialog::PreTranslateMessage(const ui::Message& message) {
  if (message.id == ui::kWmKeyDown) {
    if (message.wParam == ui::kVkReturn) OnOK();
    if (message.wParam == ui::kVkEscape) OnCancel();
  }
  return ReaderDialog::PreTranslateMessage(message);
}

}  // namespace orveka
