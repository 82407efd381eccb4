#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/secure_wipe.h"
#include "cards/cash_ic_exchange.h"
#include "reader/reader_exchange.h"

namespace orveka {

// CashIC: the customer picks one of up to ten accounts of a cash IC card on the pad; the window
// (template 4014) only offers cancellation.
class CashIcAccountChoice : public ReaderExchange {
 public:
  static constexpr int kTemplateId = 4014;
  static constexpr std::size_t kEntryCount = 10;
  static constexpr std::size_t kAccountSize = 16;

  static constexpr int kEditBox = 4005;

  CashIcAccountChoice()
      : ReaderExchange(
            std::make_unique<ReaderWindow>(kTemplateId, std::initializer_list<int>{kEditBox})) {}

  // entries: ten texts (null or empty allowed); tail: 2 bytes sent as they are; accountOut: 16
  // bytes, written only on 0. Results: 0; -1 port; -3 the pad refused the request, or the
  // entries would not fit one frame (nothing sent); -4 the window confirmed; -5 cancelled.
  int run(const PadPort& port, std::uint32_t baud,
          const std::array<const char*, kEntryCount>& entries, const char* tail, char* accountOut);

 protected:
  void forgetPadAnswer() override { secureWipe(&padAnswer_, sizeof padAnswer_); }
  LinkStatus readReply() override { return readAccountReply(padLink(), padAnswer_); }

 private:
  AccountAnswer padAnswer_;
};

}  // namespace orveka
