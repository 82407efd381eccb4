#pragma once

#include <cstdint>

#include "base/secure_wipe.h"
#include "cards/card_read_exchange.h"
#include "reader/reader_dialog.h"

namespace orveka {

// rf_call: the pad shows the amount and reads a contactless card; the window (template 4013)
// only offers cancellation while the pad waits.
class RfCardDialog : public ReaderDialog {
 public:
  static constexpr int kTemplateId = 4013;
  static constexpr std::size_t kDataSize = 40;

  RfCardDialog() : ReaderDialog(kTemplateId) {}

  // amount: at most 10 characters (a longer one is refused with -4 before the port is opened).
  // extraOut: 1 byte, the first length digit of the card answer; dataOut: 40 bytes of card data,
  // NUL-terminated when shorter. Both written only on 0. Results 0, -1, -2, -3, -4 (Enter in
  // the window), -5 (cancelled before a card was read).
  int run(const PadPort& port, std::uint32_t baud, const char* amount, char* extraOut,
          char* dataOut);

  CardAnswer padAnswer;

 protected:
  void forgetAnswer() override { secureWipe(&padAnswer, sizeof padAnswer); }
  LinkStatus readReply() override { return readCardReply(link, padAnswer); }
  bool OnInitDialog() override;
  // Enter confirms and Esc cancels; nothing goes to the standard dialog keys.
  bool PreTranslateMessage(const ui::Message& message) override;
};

}  // namespace orveka
