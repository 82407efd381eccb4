#include "keypad/pin_dialog.h"

#include <cstring>

#include "base/bounded_copy.h"
#include "keypad/keypad_texts.h"
#include "reader/call_result.h"
#include "reader/notice_texts.h"
#include "report/failure_note.h"

namespace orveka {

int PinDialog::run(const char* requestText, const PadPort& port, std::uint32_t baud,
                   const KeyValue& pinKey, char* result) {
  const ForgetAnswerOnReturn forget(*this);
  if (std::strlen(requestText) > kMaxPinRequestText) {
    report::noteFailure(report::Reason::BadArgument,
                        "the PIN request text is longer than 255 bytes");
    return ORVEKA_REQUEST_FAILED;
  }
  const DisplayLines lines = {keypadText::kPasswordPrompt, keypadText::kPleaseEnter,
                              noticeText::kProcessing, noticeText::kPleaseWait};
  Outcome outcome;
  outcome.request = [&] { return requestPinEntry(link, requestText, pinKey.text(), lines); };
  outcome.copyTypedText = [&] {
    copyIntoArea(result, kResultSize, typedText.data(), typedText.size());
  };
  outcome.copyPadAnswer = [&] { std::memcpy(result, padAnswer.data.data(), kResultSize); };
  return runExchange(port, baud, outcome);
}

void PinDialog::afterPadResult() {
  // The parser puts a NUL after the 16 field bytes, so they can be read as a text.
  setItemText(kEditBox, reinterpret_cast<const char*>(padAnswer.data.data()));
}

bool PinDialog::OnInitDialog() {
  ReaderDialog::OnInitDialog();
  setItemText(kEditBox, "");
  return true;
}

void PinDialog::OnOK() {
  typedText = itemText(kEditBox);
  EndDialog(ui::kIdOk);
}

}  // namespace orveka
