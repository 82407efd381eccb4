#include "cards/rf_card_dialog.h"

#include <cstring>

#include "base/amount_text.h"
#include "cards/card_texts.h"
#include "reader/call_result.h"
#include "reader/notice_texts.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

constexpr int kEditBoxA = 4005;
constexpr int kEditBoxB = 4006;

}  // namespace

int RfCardDialog::run(const PadPort& port, std::uint32_t baud, const char* amount, char* extraOut,
                      char* dataOut) {
  const ForgetAnswerOnReturn forget(*this);
  if (!amountFits(amount)) {
    report::noteFailure("the amount text is longer than 10 characters");
    return ORVEKA_NO_ANSWER;
  }
  if (const int opened = reopenLink(port, baud); opened != ORVEKA_OK) return opened;
  const auto line1 = amountLine(amount);
  if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
    // No request has gone out yet, so a plain close is enough here, unlike after a failed request.
    link.close();
    return callResult(CallStage::DeviceCheck, checked);
  }
  if (const LinkStatus requested =
          requestCardRead(link, amount, line1.data(), cardText::kPresentCardLine,
                          noticeText::kProcessing, noticeText::kPleaseWait);
      requested != LinkStatus::Ok) {
    return endAfterRequest(requested);
  }
  return endCardWindow(
      [&] {
        // Always copies 40 bytes, whatever the text's length, so dataOut needs room for all of
        // them; a null pointer skips that output.
        if (dataOut != nullptr) std::memcpy(dataOut, padAnswer.data.data(), kDataSize);
        if (extraOut != nullptr) *extraOut = static_cast<char>(padAnswer.extra);
      },
      AfterAnswer::DeviceCheck);
}

bool RfCardDialog::OnInitDialog() {
  ReaderDialog::OnInitDialog();
  setItemText(kEditBoxA, "");
  setItemText(kEditBoxB, "");
  return true;
}

bool RfCardDialog::PreTranslateMessage(const ui::Message& message) {
  if (message.id == ui::kWmKeyDown) {
    if (message.wParam == ui::kVkReturn) OnOK();
    if (message.wParam == ui::kVkEscape) OnCancel();
  }
  return false;
}

}  // namespace orveka
