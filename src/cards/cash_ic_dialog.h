#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/secure_wipe.h"
#include "cards/cash_ic_exchange.h"
#include "reader/reader_dialog.h"

namespace orveka {

// CashIC: the customer picks one of up to ten accounts of a cash IC card on the pad; the window
// (template 4014) only offers cancellation.
class CashIcDialog : public ReaderDialog {
 public:
  static constexpr int kTemplateId = 4014;
  static constexpr std::size_t kEntryCount = 10;
  static constexpr std::size_t kAccountSize = 16;

  CashIcDialog() : ReaderDialog(kTemplateId) {}

  // entries: ten texts (null or empty allowed); tail: 2 bytes sent as they are; accountOut: 16
  // bytes, written only on 0. Results: 0; -1 port; -3 the pad refused the request, or the
  // entries would not fit one frame (nothing sent); -4 the window confirmed; -5 cancelled.
  int run(const PadPort& port, std::uint32_t baud,
          const std::array<const char*, kEntryCount>& entries, const char* tail, char* accountOut);

  AccountAnswer padAnswer;

 protected:
  void forgetAnswer() override { secureWipe(&padAnswer, sizeof padAnswer); }
  LinkStatus readReply() override { return readAccountReply(link, padAnswer); }
  bool OnInitDialog() override;
};

}  // namespace orveka
