#include "cards/emoney_card_transaction.h"

#include <cstring>

#include "base/amount_text.h"
#include "base/pad_codes.h"
#include "cards/card_texts.h"
#include "cards/local_clock.h"
#include "cards/payload_builder.h"
#include "link/display_line.h"
#include "reader/call_result.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

constexpr std::uint32_t kQuickCheckMs = 100;

constexpr CardTransaction kPaymentRun{.checksDevice = true,
                                      .checksAmount = true,
                                      .stray = StrayReply::Refused,
                                      .answerCodes = code::kPaymentAnswer,
                                      .answerTimeoutMs = 100,
                                      .answerLength = 345,
                                      .acknowledges = true};
constexpr CardTransaction kChargeRun{.checksDevice = true,
                                     .checksAmount = true,
                                     .stray = StrayReply::Accepted,
                                     .answerCodes = code::kChargeAnswer,
                                     .answerTimeoutMs = 100,
                                     .answerLength = 221,
                                     .acknowledges = false};
// The cancellation runs no device check before its request.
constexpr CardTransaction kCancellationRun{.checksDevice = false,
                                           .checksAmount = true,
                                           .stray = StrayReply::Accepted,
                                           .answerCodes = {code::kCancelDone, code::kCancelAnswer},
                                           .answerTimeoutMs = 500,
                                           .answerLength = 227,
                                           .acknowledges = true};
constexpr CardTransaction kBalanceCheckRun{.checksDevice = true,
                                           .checksAmount = false,
                                           .stray = StrayReply::Refused,
                                           .answerCodes = code::kBalanceAnswer,
                                           .answerTimeoutMs = 100,
                                           .answerLength = 74,
                                           .acknowledges = false};

}  // namespace

int EmoneyCardTransaction::runTransaction(const PadPort& port, std::uint32_t baud,
                                          const char* amount, const CardTransaction& transaction,
                                          const BuildRequest& build, char* answerOut) {
  const ForgetAnswerOnReturn forget(*this);
  // The amount line has room for 10 characters; a longer amount is not cut into another one.
  if (transaction.checksAmount && !amountFits(amount)) {
    report::noteFailure(report::Reason::BadArgument,
                        "the amount text is longer than 10 characters");
    return ORVEKA_NO_ANSWER;
  }
  if (const int opened = reopenLink(port, baud); opened != ORVEKA_OK) return opened;
  if (transaction.checksDevice) {
    if (const LinkStatus checked = padLink().deviceCheck(); checked != LinkStatus::Ok) {
      padLink().close();
      return callResult(CallStage::DeviceCheck, checked);
    }
  }
  Texts texts{amountLine(amount), tenDigitAmount(amount), localDateTime()};
  if (transaction.checksAmount && texts.tenDigitAmount[9] != '0') {
    report::noteFailure(report::Reason::BadArgument,
                        "the amount is refused: its last digit must be 0");
    padLink().close();
    return ORVEKA_NO_ANSWER;
  }
  PayloadBuilder payload;
  build(payload, texts);
  if (payload.overflowed()) {
    report::noteFailure(report::Reason::BadArgument, "the texts do not fit one frame");
    padLink().close();
    return ORVEKA_REQUEST_FAILED;
  }
  EmoneyExchange exchange(padLink());
  if (const LinkStatus requested =
          exchange.sendRequest(payload.bytes(), kQuickCheckMs, transaction.stray);
      requested != LinkStatus::Ok) {
    padLink().close();
    return callResult(CallStage::Request, requested);
  }
  readerCodes_ = transaction.answerCodes;
  readerTimeoutMs_ = transaction.answerTimeoutMs;
  readerLength_ = transaction.answerLength;
  // Cleared before the reader starts, not when the window opens: the answer may come first.
  padAnswer_.fill(0);
  return endCardWindow(
      [&] {
        if (answerOut != nullptr) {
          std::memcpy(answerOut, padAnswer_.data(), transaction.answerLength);
        }
        if (transaction.acknowledges) padLink().sendCode(code::kAck);
      },
      AfterAnswer::Close);
}

int EmoneyCardTransaction::transApp(const PadPort& port, std::uint32_t baud, const char* field3,
                                    const char* field20, const char* field1, const char* amount,
                                    const char* field10, const char* field14, char* answerOut) {
  return runTransaction(
      port, baud, amount, kPaymentRun,
      [&](PayloadBuilder& p, const Texts& t) {
        p.put(code::kPayment);
        p.putLine(t.amountLine.data());
        p.putLine(cardText::kPresentCard);
        p.put(field3, 3);
        p.put(field20, 20);
        p.put(field1, 1);
        p.put(t.tenDigitAmount.data(), 10);
        p.put(field10, 10);
        p.put(field14, 14);
        p.put(t.dateTime.data(), 14);
      },
      answerOut);
}

int EmoneyCardTransaction::chargContact(const PadPort& port, std::uint32_t baud,
                                        const char* field14, const char* amount,
                                        const char* field10, const char* field1, char* answerOut) {
  return runTransaction(
      port, baud, amount, kChargeRun,
      [&](PayloadBuilder& p, const Texts& t) {
        p.put(code::kCharge);
        p.putLine(cardText::kCardCharge);
        p.putLine(t.amountLine.data());
        p.putLine(cardText::kPresentCard);
        p.putLine(kFillerText);
        p.put(field14, 14);
        p.put(t.tenDigitAmount.data(), 10);
        p.put(field10, 10);
        p.put(field1, 1);
      },
      answerOut);
}

int EmoneyCardTransaction::transCan(const PadPort& port, std::uint32_t baud, const char* text,
                                    const char* amount, char* answerOut) {
  return runTransaction(
      port, baud, amount, kCancellationRun,
      [&](PayloadBuilder& p, const Texts& t) {
        p.put(code::kTransCancel);
        p.putText(text);
        p.putLine(cardText::kCardCharge);
        p.putLine(t.amountLine.data());
        p.putLine(cardText::kPresentCard);
        p.putLine(kFillerText);
      },
      answerOut);
}

int EmoneyCardTransaction::amtBfCheck(const PadPort& port, std::uint32_t baud, char* answerOut) {
  return runTransaction(
      port, baud, nullptr, kBalanceCheckRun,
      [](PayloadBuilder& p, const Texts& t) {
        p.put(code::kBalanceCheck);
        p.putLine(cardText::kBalanceCheck);
        p.putLine(cardText::kPresentCard);
        p.put(t.dateTime.data(), 14);
      },
      answerOut);
}

LinkStatus EmoneyCardTransaction::readReply() {
  return receiveStandardAnswer(padLink(), readerCodes_, readerTimeoutMs_,
                               std::span(padAnswer_.data(), readerLength_));
}

}  // namespace orveka
