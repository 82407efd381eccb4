#pragma once

#include "keypad/keypad_texts.h"
#include "keypad/text_entry_dialog.h"

namespace orveka {

// keypad_call: a customer number keyed on the pad or typed in the window (template 4009).
class CustomerNumberDialog : public TextEntryDialog {
 public:
  static constexpr int kTemplateId = 4009;
  static constexpr int kEditBox = 4006;

  CustomerNumberDialog()
      : TextEntryDialog(kTemplateId, kEditBox, &requestNumberEntry,
                        keypadText::kCustomerNumberPrompt) {}

 protected:
  // Takes the edit box's text too, then ends the window with IDCANCEL.
  void OnCancel() override;
  // Enter and Esc end the window; every key still goes to the edit box, and the standard dialog
  // keys (Tab, default button) are not applied.
  bool PreTranslateMessage(const ui::Message& message) override;
  // WM_USER + 1 confirms the window as the button does.
  bool OnMessage(const ui::Message& message) override;
};

}  // namespace orveka
