#pragma once

#include <cstdint>

#include "base/key_value.h"
#include "base/secure_wipe.h"
#include "keypad/entry_requests.h"
#include "reader/reader_exchange.h"

namespace orveka {

// pin_call: the customer keys the PIN on the pad, which returns a 16-byte PIN field; the window
// (template 4010) offers only cancellation (and Enter, through the standard dialog keys).
class PinEntry : public ReaderExchange {
 public:
  static constexpr int kTemplateId = 4010;
  static constexpr int kEditBox = 4002;
  static constexpr std::size_t kResultSize = 16;

  PinEntry();

  // requestText: the caller's text for the request; pinKey: the Pin-Key setting as loaded (the
  // caller answers -6 for one missing or malformed); result: the caller's 16-byte area.
  // 0, -1, -2, -3 (also: a request text longer than 255 bytes, refused before anything is sent)
  // or -5.
  int run(const char* requestText, const PadPort& port, std::uint32_t baud, const KeyValue& pinKey,
          char* result);

 protected:
  void forgetPadAnswer() override { secureWipe(&padAnswer_, sizeof padAnswer_); }
  LinkStatus readReply() override { return readPinReply(padLink(), padAnswer_); }
  // The field goes into the (masked) edit box before the window is closed.
  void afterPadResult() override;

 private:
  PinAnswer padAnswer_;
};

}  // namespace orveka
