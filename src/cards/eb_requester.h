#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "cards/emoney_exchange.h"
#include "link/pad_link.h"

namespace orveka {

class PayloadBuilder;
// The e-money exports without a window: data requests whose fixed-length answers go to the
// POS program, and text deliveries that hand the POS program's texts back to the pad. Nothing
// here interprets the e-money data. Every call opens the link and closes it on every way out;
// outputs are written only on 0. A caller's text that would not fit one frame is refused with
// -3 before the port is opened.
class EbRequester {
 public:
  static constexpr std::size_t kAnswerSize = 400;
  static constexpr std::size_t kTypeSize = 2;

  virtual ~EbRequester() = default;

  // code::kTermInstal: the selector's first byte and the local date; answer
  // code::kTermInstalAnswer, 59 bytes. The one request here that runs the device check first
  // (ORVEKA_DEVICE_CHECK_FAILED).
  int termInstal(const PadPort& port, std::uint32_t baud, const char* selector, char* answerOut);
  // code::kIssuerInfo: the selector's first byte; answer code::kIssuerInfoAnswer, 39 bytes, awaited
  // patiently.
  int issuerInfoBody(const PadPort& port, std::uint32_t baud, const char* selector,
                     char* answerOut);
  // code::kIssuerLimit: two bytes of `field`; answer code::kIssuerLimitAnswer, 58 bytes.
  int issuerLimit(const PadPort& port, std::uint32_t baud, const char* field, char* answerOut);
  // code::kIssuerCharge: two bytes of `field`; answer code::kIssuerChargeAnswer, 68 bytes.
  int issuerCharg(const PadPort& port, std::uint32_t baud, const char* field, char* answerOut);
  // code::kBeforeTransApp; answer code::kBeforeTransAppAnswer with a two-character type and the
  // data that type carries, then ACK. typeOut: 2 bytes; answerOut: 400 bytes.
  int beforeTransApp(const PadPort& port, std::uint32_t baud, char* typeOut, char* answerOut);

  // Text deliveries code::kResTermInstal to code::kResIssuerCharge: the code and the text; the
  // pad's ACK completes them.
  int resTermInstal(const PadPort& port, std::uint32_t baud, const char* text);
  int resIssuerInfoBody(const PadPort& port, std::uint32_t baud, const char* text);
  int resIssuerLimit(const PadPort& port, std::uint32_t baud, const char* text);
  int resIssuerCharg(const PadPort& port, std::uint32_t baud, const char* text);
  // code::kTransCancel: the text, then the display line and three filler fields, each with a
  // separator.
  int transCan2(const PadPort& port, std::uint32_t baud, const char* text, const char* displayLine);
  // Type "00": code::kResTransConDone and the text; "01": code::kResTransConFailed and the text;
  // any other: the text alone. The pad's reply is not judged: 0 once the port was opened.
  int resTransCon(const PadPort& port, std::uint32_t baud, const char* type, const char* text);

  PadLink link;

 private:
  struct DataRequest {
    std::uint8_t code;
    std::uint32_t quickTimeoutMs;
    StrayReply stray;
    AnswerForm form;
    std::uint8_t answerCode;
    std::uint32_t answerTimeoutMs;
    std::size_t answerLength;
    // The device check first, and the local date after the field (code::kTermInstal).
    bool dated = false;
  };

  int openLink(const PadPort& port, std::uint32_t baud);
  int fail(int result);
  static int textTooLong();
  // A cancel that came before the request went out: nothing reached the pad.
  static int cancelledBeforeRequest();
  // One request with a fixed-length answer; `field` gives `fieldSize` bytes after the code.
  int dataRequest(const PadPort& port, std::uint32_t baud, const DataRequest& request,
                  const char* field, std::size_t fieldSize, char* answerOut);
  int textDelivery(const PadPort& port, std::uint32_t baud, const PayloadBuilder& payload);

  std::array<std::uint8_t, kAnswerSize> answer_{};
  // The type of the last answer that carried a known one; kept from call to call.
  std::array<char, kTypeSize> recordedType_{};
};

}  // namespace orveka
