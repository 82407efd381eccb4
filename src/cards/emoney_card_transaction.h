#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/secure_wipe.h"
#include "cards/emoney_exchange.h"
#include "reader/reader_exchange.h"

namespace orveka {

class PayloadBuilder;

// How one card transaction runs: its checks, the quick check's stray reply, the answer awaited.
struct CardTransaction {
  bool checksDevice;
  bool checksAmount;
  StrayReply stray;
  AnswerCodes answerCodes;
  std::uint32_t answerTimeoutMs;
  std::size_t answerLength;
  bool acknowledges;  // an ACK goes to the pad after the answer was taken
};

// The e-money card transactions: payment, charge, cancellation and balance check. The pad shows
// the texts and waits for the card; the window (template 4012) only offers cancellation. The
// answer's bytes go to the caller unread, only on 0. Results: 0; -1 port; -2 device check (not
// for the cancellation); -3 request refused; -4 an amount of more than 10 characters or one
// whose last digit is not 0 (nothing sent), or the window confirmed; -5 cancelled on the PC.
class EmoneyCardTransaction : public ReaderExchange {
 public:
  static constexpr int kTemplateId = 4012;
  static constexpr std::size_t kAnswerSize = 400;

  static constexpr int kEditBox = 4005;

  EmoneyCardTransaction()
      : ReaderExchange(
            std::make_unique<ReaderWindow>(kTemplateId, std::initializer_list<int>{kEditBox})) {}

  // code::kPayment; answer code::kPaymentAnswer, 345 bytes, acknowledged.
  int transApp(const PadPort& port, std::uint32_t baud, const char* field3, const char* field20,
               const char* field1, const char* amount, const char* field10, const char* field14,
               char* answerOut);
  // code::kCharge; answer code::kChargeAnswer, 221 bytes.
  int chargContact(const PadPort& port, std::uint32_t baud, const char* field14, const char* amount,
                   const char* field10, const char* field1, char* answerOut);
  // code::kTransCancel with the caller's text; answer code::kCancelDone or code::kCancelAnswer, 227
  // bytes, acknowledged. A text that would not fit one frame is refused with -3 before anything is
  // sent.
  int transCan(const PadPort& port, std::uint32_t baud, const char* text, const char* amount,
               char* answerOut);
  // code::kBalanceCheck; answer code::kBalanceAnswer, 74 bytes.
  int amtBfCheck(const PadPort& port, std::uint32_t baud, char* answerOut);

 protected:
  LinkStatus readReply() override;
  void forgetPadAnswer() override { secureWipe(padAnswer_.data(), padAnswer_.size()); }

 private:
  // The texts a request is built from, made once the device check has passed.
  struct Texts {
    std::array<char, 17> amountLine;
    std::array<char, 11> tenDigitAmount;
    std::array<char, 15> dateTime;
  };
  using BuildRequest = std::function<void(PayloadBuilder&, const Texts&)>;
  int runTransaction(const PadPort& port, std::uint32_t baud, const char* amount,
                     const CardTransaction& transaction, const BuildRequest& build,
                     char* answerOut);

  // What the reader waits for in the current call.
  AnswerCodes readerCodes_{0};
  std::uint32_t readerTimeoutMs_ = 100;
  std::size_t readerLength_ = 0;
  std::array<std::uint8_t, kAnswerSize> padAnswer_{};
};

}  // namespace orveka
