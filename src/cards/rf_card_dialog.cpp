#include "cards/rf_card_dialog.h"

#include <cstring>

#include "cards/amount_text.h"
#include "cards/card_texts.h"
#include "keypad/keypad_texts.h"

#include "link/link_outcome.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

constexpr int kEditBoxA = 4005;
constexpr int kEditBoxB = 4006;

}  // namespace

int RfCardDialog::run(std::uint32_t port, std::uint32_t baud, const char* amount, char* extraOut,
                      char* dataOut) {
  if (!amountFits(amount)) {
    report::noteFailure("the amount text is longer than 10 characters");
    return ORVEKA_NO_ANSWER;
  }
  if (!reopenLink(port, baud)) return ORVEKA_PORT_FAILED;
  const auto line1 = amountLine(amount);
  if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
    link.close();
    return stageResult(checked, ORVEKA_DEVICE_CHECK_FAILED);
  }
  if (const LinkStatus requested =
          requestCardRead(link, amount, line1.data(), cardText::kPresentCardLine,
                          keypadText::kProcessing, keypadText::kPleaseWait);
      requested != LinkStatus::Ok) {
    return endAfterRequest(requested);
  }
  const std::intptr_t result = runWindowWithReader();
  if (const int failed = endIfReaderEndedTheCall(); failed != 0) return failed;
  // Enter on the PC: no card will be taken; the pad is left as it is. A window that could not
  // be made (-1) ends the call as a cancel does.
  if (confirmedOnPc(result)) {
    report::noteFailure("the operator confirmed the window before a card was read");
    link.close();
    return ORVEKA_NO_ANSWER;
  }
  if (padResultReady.load() != 1) return cancelledOnPc();
  if (dataOut != nullptr) std::memcpy(dataOut, padAnswer.data.data(), kDataSize);
  if (extraOut != nullptr) *extraOut = static_cast<char>(padAnswer.extra);
  closeAfterExchange();
  padResultReady.store(0);
  return 0;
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
