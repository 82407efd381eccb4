#pragma once

#include <memory>

#include "keypad/customer_number_window.h"
#include "keypad/keypad_texts.h"
#include "keypad/text_entry.h"

namespace orveka {

// keypad_call: a customer number keyed on the pad or typed in its window.
class CustomerNumberEntry : public TextEntry {
 public:
  static constexpr int kTemplateId = CustomerNumberWindow::kTemplateId;
  static constexpr int kEditBox = CustomerNumberWindow::kEditBox;

  CustomerNumberEntry()
      : TextEntry(std::make_unique<CustomerNumberWindow>(), &requestNumberEntry,
                  keypadText::kCustomerNumberPrompt) {}
};

}  // namespace orveka
