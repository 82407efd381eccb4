#pragma once

#include <cstdint>
#include <string>

#include "base/secure_wipe.h"
#include "keypad/entry_requests.h"
#include "reader/reader_dialog.h"

namespace orveka {

// pin_call: the customer keys the PIN on the pad, which returns a 16-byte PIN field; the window
// (template 4010) offers only cancellation (and Enter, through the standard dialog keys).
class PinDialog : public ReaderDialog {
 public:
  static constexpr int kTemplateId = 4010;
  static constexpr int kEditBox = 4002;
  static constexpr std::size_t kResultSize = 16;

  explicit PinDialog(const SettingsStore& settings) : ReaderDialog(kTemplateId, settings) {}

  // requestText: the caller's text for the request; result: the caller's 16-byte area.
  // 0, -1, -2, -3 (also: a request text longer than 255 bytes, refused before anything is sent),
  // -5, or -6 when the Pin-Key setting is missing or malformed (checked before the port opens).
  int run(const char* requestText, std::uint32_t port, std::uint32_t baud, char* result);

  PinAnswer padAnswer;
  std::string typedText;

 protected:
  void forgetAnswer() override {
    secureWipe(&padAnswer, sizeof padAnswer);
    secureWipe(typedText);
  }
  LinkStatus readReply() override { return readPinReply(link, padAnswer); }
  // The field goes into the (masked) edit box before the window is closed.
  void afterPadResult() override;
  bool OnInitDialog() override;
  void OnOK() override;
};

}  // namespace orveka
