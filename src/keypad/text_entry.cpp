/*
 * Runs one text entry by handing runExchange the request to send and a copy step for each source,
 * the typed text or the pad's answer.
 */
#include "keypad/text_entry.h"

#include "base/bounded_copy.h"
#include "keypad/keypad_texts.h"
#include "reader/notice_texts.h"

namespace orveka {

int TextEntry::run(const PadPort& port, std::uint32_t baud, char* result) {
  const ForgetAnswerOnReturn forget(*this);
  const DisplayLines lines = {prompt_, keypadText::kPleaseEnter, noticeText::kProcessing,
                              noticeText::kPleaseWait};
  // The lambdas refer to this call's locals, so outcome must not outlive it.
  Outcome outcome;
  outcome.request = [&] { return request_(padLink(), lines); };
  outcome.copyTyped = [&](const std::string& typed) {
    copyIntoArea(result, kResultSize, typed.data(), typed.size());
  };
  outcome.copyPadAnswer = [&] { copyEntryAnswer(result, kResultSize, padAnswer_); };
  return runExchange(port, baud, outcome);
}

}  // namespace orveka
