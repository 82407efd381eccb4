#pragma once

#include "reader/reader_window.h"

namespace orveka {

// rf_call's window (template 4013): two emptied boxes, and only cancellation while the pad waits.
class CardReadWindow : public ReaderWindow {
 public:
  static constexpr int kTemplateId = 4013;
  static constexpr int kEditBoxA = 4005;
  static constexpr int kEditBoxB = 4006;

  CardReadWindow() : ReaderWindow(kTemplateId, {kEditBoxA, kEditBoxB}) {}

 protected:
  // Enter confirms and Esc cancels; nothing goes to the standard dialog keys.
  bool PreTranslateMessage(const ui::Message& message) override;
};

}  // namespace orveka
