#pragma once

#include <cstdint>
#include <string>

#include "base/secure_wipe.h"
#include "keypad/entry_requests.h"
#include "reader/reader_dialog.h"

namespace orveka {

// A text keyed on the pad (the entry request and its answer) or typed into the window's edit box:
// what the customer number and password windows share. The caller's result area is 40 bytes.
class TextEntryDialog : public ReaderDialog {
 public:
  static constexpr std::size_t kResultSize = 40;

  using Request = LinkStatus (*)(PadLink& link, const DisplayLines& lines);

  // request: the entry request to send; prompt: its first display line.
  TextEntryDialog(int templateId, int editBox, Request request, const char* prompt)
      : ReaderDialog(templateId), editBox_(editBox), request_(request), prompt_(prompt) {}

  // result: the caller's 40-byte area. 0, -1, -2, -3 or -5.
  int run(const PadPort& port, std::uint32_t baud, char* result);

  EntryAnswer padAnswer;
  std::string typedText;

 protected:
  void forgetAnswer() override {
    secureWipe(&padAnswer, sizeof padAnswer);
    secureWipe(typedText);
  }
  LinkStatus readReply() override { return readEntryReply(link, padAnswer); }
  // Empties the edit box.
  bool OnInitDialog() override;
  // Takes the edit box's text, then ends the window with IDOK.
  void OnOK() override;
  void takeTypedText() { typedText = itemText(editBox_); }

 private:
  int editBox_;
  Request request_;
  const char* prompt_;
};

}  // namespace orveka
