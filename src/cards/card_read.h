#pragma once

#include <cstdint>
#include <memory>

#include "base/secure_wipe.h"
#include "cards/card_read_exchange.h"
#include "cards/card_read_window.h"
#include "reader/reader_exchange.h"

namespace orveka {

// rf_call: the pad shows the amount and reads a contactless card; the window (template 4013)
// only offers cancellation while the pad waits.
class CardRead : public ReaderExchange {
 public:
  static constexpr int kTemplateId = CardReadWindow::kTemplateId;
  static constexpr std::size_t kDataSize = 40;

  CardRead() : ReaderExchange(std::make_unique<CardReadWindow>()) {}

  // amount: at most 10 characters (a longer one is refused with -4 before the port is opened).
  // extraOut: 1 byte, the first length digit of the card answer; dataOut: 40 bytes of card data,
  // NUL-terminated when shorter. Both written only on 0. Results 0, -1, -2, -3, -4 (Enter in
  // the window), -5 (cancelled before a card was read).
  int run(const PadPort& port, std::uint32_t baud, const char* amount, char* extraOut,
          char* dataOut);

 protected:
  void forgetPadAnswer() override { secureWipe(&padAnswer_, sizeof padAnswer_); }
  LinkStatus readReply() override { return readCardReply(padLink(), padAnswer_); }

 private:
  CardAnswer padAnswer_;
};

}  // namespace orveka
