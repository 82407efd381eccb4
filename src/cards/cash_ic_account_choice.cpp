#include "cards/cash_ic_account_choice.h"

#include <cstring>

#include "base/pad_codes.h"
#include "cards/card_texts.h"
#include "cards/payload_builder.h"
#include "reader/call_result.h"
#include "report/failure_note.h"

namespace orveka {
int CashIcAccountChoice::run(const PadPort& port, std::uint32_t baud,
                             const std::array<const char*, kEntryCount>& entries, const char* tail,
                             char* accountOut) {
  const ForgetAnswerOnReturn forget(*this);
  PayloadBuilder payload;
  payload.put(code::kAccountChoice);
  payload.put(cardText::kAccountChoiceTitle, 16);
  payload.putSeparator();
  for (const char* entry : entries) {
    payload.putText(entry);
    payload.putSeparator();
  }
  payload.put(tail, 2);
  if (payload.overflowed()) {
    report::noteFailure(report::Reason::BadArgument, "the account texts do not fit one frame");
    return ORVEKA_REQUEST_FAILED;
  }

  if (const int opened = reopenLink(port, baud); opened != ORVEKA_OK) return opened;
  if (const LinkStatus requested = sendAccountRequest(padLink(), payload.bytes());
      requested != LinkStatus::Ok) {
    return endAfterRequest(requested);
  }
  return endCardWindow(
      [&] {
        if (accountOut != nullptr) {
          std::memcpy(accountOut, padAnswer_.buffer.data(), kAccountSize);
        }
      },
      AfterAnswer::Close);
}

}  // namespace orveka
