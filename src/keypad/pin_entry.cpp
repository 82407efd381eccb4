#include "keypad/pin_entry.h"

#include <cstring>
#include <memory>

#include "base/bounded_copy.h"
#include "keypad/keypad_texts.h"
#include "reader/call_result.h"
#include "reader/notice_texts.h"
#include "report/failure_note.h"

namespace orveka {

PinEntry::PinEntry()
    : ReaderExchange(std::make_unique<ReaderWindow>(
          kTemplateId, std::initializer_list<int>{kEditBox}, kEditBox)) {}

int PinEntry::run(const char* requestText, const PadPort& port, std::uint32_t baud,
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
  outcome.request = [&] { return requestPinEntry(padLink(), requestText, pinKey.text(), lines); };
  outcome.copyTyped = [&](const std::string& typed) {
    copyIntoArea(result, kResultSize, typed.data(), typed.size());
  };
  outcome.copyPadAnswer = [&] { std::memcpy(result, padAnswer_.data.data(), kResultSize); };
  return runExchange(port, baud, outcome);
}

void PinEntry::afterPadResult() {
  shownWindow().setItemText(kEditBox, reinterpret_cast<const char*>(padAnswer_.data.data()));
}

}  // namespace orveka
