#pragma once

#include "keypad/keypad_texts.h"
#include "keypad/text_entry_dialog.h"

namespace orveka {

// keypadpin_call: a password keyed on the pad or typed (masked) in the window (template 4011).
class PasswordDialog : public TextEntryDialog {
 public:
  static constexpr int kTemplateId = 4011;
  static constexpr int kEditBox = 4002;

  PasswordDialog()
      : TextEntryDialog(kTemplateId, kEditBox, &requestPasswordEntry, keypadText::kPasswordPrompt) {
  }

 protected:
  // An EOT or a run of bad frames does not end the wait: only a good answer or the window does.
  bool pollsOnFailure() const override { return true; }
  // Enter and Esc end the window, and the standard dialog keys stay in force.
  bool PreTranslateMessage(const ui::Message& message) override;
};

}  // namespace orveka
