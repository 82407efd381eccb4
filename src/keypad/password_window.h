#pragma once

#include "reader/reader_window.h"

namespace orveka {

// keypadpin_call's window (template 4011): the operator may type the password (masked) instead.
class PasswordWindow : public ReaderWindow {
 public:
  static constexpr int kTemplateId = 4011;
  static constexpr int kEditBox = 4002;

  PasswordWindow() : ReaderWindow(kTemplateId, {kEditBox}, kEditBox) {}

 protected:
  // Enter and Esc end the window, and the standard dialog keys stay in force.
  bool PreTranslateMessage(const ui::Message& message) override;
};

}  // namespace orveka
