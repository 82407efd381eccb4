#include "keypad/customer_number_dialog.h"

#include "keypad/display_line.h"
#include "keypad/keypad_texts.h"

namespace orveka {

int CustomerNumberDialog::run(std::uint32_t port, std::uint32_t baud, char* result) {
  const DisplayLines lines = {keypadText::kCustomerNumberPrompt, keypadText::kPleaseEnter,
                              keypadText::kProcessing, keypadText::kPleaseWait};
  Outcome outcome;
  outcome.request = [&] { return requestNumberEntry(link, lines); };
  outcome.copyTypedText = [&] {
    copyIntoArea(result, kResultSize, typedText.data(), typedText.size());
  };
  outcome.copyPadAnswer = [&] { copyEntryAnswer(result, kResultSize, padAnswer); };
  return runExchange(port, baud, outcome);
}

bool CustomerNumberDialog::OnInitDialog() {
  ReaderDialog::OnInitDialog();
  setItemText(kEditBox, "");
  return true;
}

void CustomerNumberDialog::OnOK() {
  typedText = itemText(kEditBox);
  EndDialog(ui::kIdOk);
}

void CustomerNumberDialog::OnCancel() {
  typedText = itemText(kEditBox);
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
