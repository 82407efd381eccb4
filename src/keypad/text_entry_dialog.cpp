/*
 * Holds the exchange shared by the text entry windows, where only the request, the first display
 * line and the edit box differ.
 */
#include "keypad/text_entry_dialog.h"

#include "base/bounded_copy.h"
#include "keypad/keypad_texts.h"
#include "reader/notice_texts.h"

namespace orveka {

int TextEntryDialog::run(const PadPort& port, std::uint32_t baud, char* result) {
  const ForgetAnswerOnReturn forget(*this);
  const DisplayLines lines = {prompt_, keypadText::kPleaseEnter, noticeText::kProcessing,
                              noticeText::kPleaseWait};
  Outcome outcome;
  outcome.request = [&] { return request_(link, lines); };
  outcome.copyTypedText = [&] {
    // A typed text of 40 bytes or more fills result without a terminator.
    copyIntoArea(result, kResultSize, typedText.data(), typedText.size());
  };
  outcome.copyPadAnswer = [&] { copyEntryAnswer(result, kResultSize, padAnswer); };
  return runExchange(port, baud, outcome);
}

bool TextEntryDialog::OnInitDialog() {
  ReaderDialog::OnInitDialog();
  setItemText(editBox_, "");
  return true;
}

void TextEntryDialog::OnOK() {
  // Taken before the window ends, because copyTypedText reads typedText afterwards.
  takeTypedText();
  EndDialog(ui::kIdOk);
}

}  // namespace orveka
