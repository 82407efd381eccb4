#pragma once

#include <cstdint>
#include <string>

#include "keypad/entry_requests.h"
#include "keypad/reader_dialog.h"

namespace orveka {

// keypad_call: a customer number keyed on the pad or typed in the window (template 4009).
class CustomerNumberDialog : public ReaderDialog {
 public:
  static constexpr int kTemplateId = 4009;
  static constexpr int kEditBox = 4006;
  static constexpr std::size_t kResultSize = 40;

  explicit CustomerNumberDialog(const SettingsStore& settings)
      : ReaderDialog(kTemplateId, settings) {}

  // result: the caller's 40-byte area. 0, -1, -2, -3 or -5.
  int run(std::uint32_t port, std::uint32_t baud, char* result);

  EntryAnswer padAnswer;
  std::string typedText;

 protected:
  LinkStatus readReply() override { return readEntryReply(link, padAnswer); }
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // Enter and Esc end the window; every key still goes to the edit box, and the standard dialog
  // keys (Tab, default button) are not applied.
  bool PreTranslateMessage(const ui::Message& message) override;
  // WM_USER + 1 confirms the window as the button does.
  bool OnMessage(const ui::Message& message) override;
};

}  // namespace orveka
