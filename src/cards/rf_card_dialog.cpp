#include "cards/rf_card_dialog.h"

#include <cstring>

#include "cards/amount_text.h"
#include "cards/card_texts.h"
#include "keypad/keypad_texts.h"

namespace orveka {
namespace {

constexpr int kEditBoxA = 4005;
constexpr int kEditBoxB = 4006;

}  // namespace

int RfCardDialog::run(std::uint32_t port, std::uint32_t baud, const char* amount, char* extraOut,
                      char* dataOut) {
  if (!amountFits(amount)) return -4;
  if (!reopenLink(port, baud)) return -1;
  const auto line1 = amountLine(amount);
  if (link.deviceCheck() != LinkStatus::Ok) {
    link.close();
    return -2;
  }
  if (requestCardRead(link, amount, line1.data(), cardText::kPresentCardLine,
                      keypadText::kProcessing, keypadText::kPleaseWait) != LinkStatus::Ok) {
    closeAfterExchange();
    return -3;
  }
  const std::intptr_t result = runWindowWithReader();
  // Enter on the PC: no card will be taken; the pad is left as it is. A window that could not
  // be made (-1) ends the call as a cancel does.
  if (confirmedOnPc(result)) {
    link.close();
    return -4;
  }
  if (padResultReady.load() != 1) {
    closeAfterExchange();
    return -5;
  }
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
