#pragma once

#include <cstdint>
#include <string>

#include "keypad/entry_requests.h"
#include "keypad/reader_dialog.h"

namespace orveka {

// keypadpin_call: a password keyed on the pad or typed (masked) in the window (template 4011).
class PasswordDialog : public ReaderDialog {
 public:
  static constexpr int kTemplateId = 4011;
  static constexpr int kEditBox = 4002;
  static constexpr std::size_t kResultSize = 40;

  explicit PasswordDialog(const SettingsStore& settings) : ReaderDialog(kTemplateId, settings) {}

  // result: the caller's 40-byte area. 0, -1, -2, -3 or -5.
  int run(std::uint32_t port, std::uint32_t baud, char* result);

  EntryAnswer padAnswer;
  std::string typedText;

 protected:
  LinkStatus readReply() override { return readEntryReply(link, padAnswer); }
  // A 0x04 or a run of bad frames does not end the wait: only a good answer or the window does.
  bool pollsOnFailure() const override { return true; }
  bool OnInitDialog() override;
  void OnOK() override;
  // Enter and Esc end the window, and the standard dialog keys stay in force.
  bool PreTranslateMessage(const ui::Message& message) override;
};

}  // namespace orveka
