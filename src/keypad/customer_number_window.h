#pragma once

#include "reader/reader_window.h"

namespace orveka {

// keypad_call's window (template 4009): the operator may type the customer number instead.
class CustomerNumberWindow : public ReaderWindow {
 public:
  static constexpr int kTemplateId = 4009;
  static constexpr int kEditBox = 4006;

  CustomerNumberWindow() : ReaderWindow(kTemplateId, {kEditBox}, kEditBox) {}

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
