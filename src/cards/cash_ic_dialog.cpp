#include "cards/cash_ic_dialog.h"

#include <cstring>

#include "cards/card_texts.h"
#include "cards/payload_builder.h"

#include "link/link_outcome.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

constexpr int kEditBox = 4005;

}  // namespace

int CashIcDialog::run(std::uint32_t port, std::uint32_t baud,
                      const std::array<const char*, kEntryCount>& entries, const char* tail,
                      char* accountOut) {
  PayloadBuilder payload;
  payload.put(0xC3);
  payload.put(cardText::kAccountChoiceTitle, 16);
  payload.putSeparator();
  for (const char* entry : entries) {
    payload.putText(entry);
    payload.putSeparator();
  }
  payload.put(tail, 2);
  if (payload.overflowed()) {
    report::noteFailure("the account texts do not fit one frame");
    return ORVEKA_REQUEST_FAILED;
  }

  if (!reopenLink(port, baud)) return ORVEKA_PORT_FAILED;
  if (const LinkStatus requested = sendAccountRequest(link, payload.bytes());
      requested != LinkStatus::Ok) {
    return endAfterRequest(requested);
  }
  const std::intptr_t result = runWindowWithReader();
  if (const int failed = endIfReaderEndedTheCall(); failed != 0) return failed;
  if (confirmedOnPc(result)) {
    report::noteFailure("the operator confirmed the window before an account was chosen");
    link.close();
    return ORVEKA_NO_ANSWER;
  }
  if (padResultReady.load() != 1) return cancelledOnPc();
  if (accountOut != nullptr) std::memcpy(accountOut, padAnswer.buffer.data(), kAccountSize);
  link.close();
  padResultReady.store(0);
  return 0;
}

bool CashIcDialog::OnInitDialog() {
  ReaderDialog::OnInitDialog();
  setItemText(kEditBox, "");
  return true;
}

}  // namespace orveka
