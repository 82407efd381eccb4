#pragma once

#include <memory>

#include "keypad/keypad_texts.h"
#include "keypad/password_window.h"
#include "keypad/text_entry.h"

namespace orveka {

// keypadpin_call: a password keyed on the pad or typed (masked) in its window.
class PasswordEntry : public TextEntry {
 public:
  static constexpr int kTemplateId = PasswordWindow::kTemplateId;
  static constexpr int kEditBox = PasswordWindow::kEditBox;

  PasswordEntry()
      : TextEntry(std::make_unique<PasswordWindow>(), &requestPasswordEntry,
                  keypadText::kPasswordPrompt) {}

 protected:
  // An EOT or a run of bad frames does not end the wait: only a good answer or the window does.
  bool pollsOnFailure() const override { return true; }
};

}  // namespace orveka
