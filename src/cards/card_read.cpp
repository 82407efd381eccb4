#include "cards/card_read.h"

#include <cstring>

#include "base/amount_text.h"
#include "cards/card_texts.h"
#include "reader/call_result.h"
#include "reader/notice_texts.h"
#include "report/failure_note.h"

namespace orveka {
int CardRead::run(const PadPort& port, std::uint32_t baud, const char* amount, char* extraOut,
                  char* dataOut) {
  const ForgetAnswerOnReturn forget(*this);
  if (!amountFits(amount)) {
    report::noteFailure(report::Reason::BadArgument,
                        "the amount text is longer than 10 characters");
    return ORVEKA_NO_ANSWER;
  }
  if (const int opened = reopenLink(port, baud); opened != ORVEKA_OK) return opened;
  const auto line1 = amountLine(amount);
  if (const LinkStatus checked = padLink().deviceCheck(); checked != LinkStatus::Ok) {
    padLink().close();
    return callResult(CallStage::DeviceCheck, checked);
  }
  if (const LinkStatus requested =
          requestCardRead(padLink(), amount, line1.data(), cardText::kPresentCardLine,
                          noticeText::kProcessing, noticeText::kPleaseWait);
      requested != LinkStatus::Ok) {
    return endAfterRequest(requested);
  }
  return endCardWindow(
      [&] {
        if (dataOut != nullptr) std::memcpy(dataOut, padAnswer_.data.data(), kDataSize);
        if (extraOut != nullptr) *extraOut = static_cast<char>(padAnswer_.extra);
      },
      AfterAnswer::DeviceCheck);
}

}  // namespace orveka
