#include "cards/cash_ic_dialog.h"

#include <cstring>

#include "cards/card_texts.h"
#include "cards/payload_builder.h"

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
  if (payload.overflowed()) return -3;

  if (!reopenLink(port, baud)) return -1;
  if (sendAccountRequest(link, payload.bytes()) != LinkStatus::Ok) {
    closeAfterExchange();
    return -3;
  }
  const std::intptr_t result = runWindowWithReader();
  if (confirmedOnPc(result)) {
    link.close();
    return -4;
  }
  if (padResultReady.load() != 1) {
    closeAfterExchange();
    return -5;
  }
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
