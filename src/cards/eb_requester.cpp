#include "cards/eb_requester.h"

#include <cstring>

#include "base/pad_codes.h"
#include "base/secure_wipe.h"
#include "cards/local_clock.h"
#include "cards/payload_builder.h"
#include "link/call_cancel.h"
#include "link/display_line.h"
#include "reader/call_result.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

// Neither size may grow past kAnswerSize (400): beforeTransApp copies up to this many bytes into
// answer_ with no other bound.
constexpr std::size_t kPaymentDataSize = 345;  // type "01"
constexpr std::size_t kChargeDataSize = 221;   // type "02"

// A null `out` skips the copy; otherwise the caller's buffer needs room for the full `count`,
// which for an answer is all 400 bytes however short the pad's data was.
void copyOut(char* out, const void* from, std::size_t count) {
  if (out != nullptr) std::memcpy(out, from, count);
}

// Clears the answer area when a call returns, whichever way: the card data it held stays nowhere
// once it is copied out.
class WipedOnReturn {
 public:
  // Holds a view only, so the area must outlive this object; answer_ does, being a member of the
  // requester.
  explicit WipedOnReturn(std::span<std::uint8_t> area) : area_(area) {}
  ~WipedOnReturn() { secureWipe(area_.data(), area_.size()); }
  WipedOnReturn(const WipedOnReturn&) = delete;
  WipedOnReturn& operator=(const WipedOnReturn&) = delete;

 private:
  std::span<std::uint8_t> area_;
};

}  // namespace

int EbRequester::openLink(const PadPort& port, std::uint32_t baud) {
  // A link still open from before is closed first, so the call starts on a fresh one.
  link.close();
  const LinkStatus opened = link.open(port, baud);
  if (opened != LinkStatus::Ok) return fail(callResult(CallStage::Open, opened));
  return ORVEKA_OK;
}

int EbRequester::textTooLong() {
  report::noteFailure(report::Reason::BadArgument, "the text does not fit one frame of 2048 bytes");
  return ORVEKA_REQUEST_FAILED;
}

int EbRequester::cancelledBeforeRequest() {
  report::noteFailure("cancelled on the PC (orveka_cancel)");
  return ORVEKA_CANCELLED;
}

int EbRequester::fail(int result) {
  link.close();
  return result;
}

int EbRequester::dataRequest(const PadPort& port, std::uint32_t baud, const DataRequest& request,
                             const char* field, std::size_t fieldSize, char* answerOut) {
  const WipedOnReturn wiped(answer_);
  answer_.fill(0);
  if (const int opened = openLink(port, baud); opened != ORVEKA_OK) return opened;
  if (request.dated) {
    if (const LinkStatus checked = link.deviceCheck(); checked != LinkStatus::Ok) {
      return fail(callResult(CallStage::DeviceCheck, checked));
    }
  }
  PayloadBuilder payload;
  payload.put(request.code);
  payload.put(field, fieldSize);
  if (request.dated) {
    // The date is read after the device check, as close to the request as it can be.
    const auto date = localDate();
    payload.put(date.data(), date.size() - 1);  // without its terminator
  }
  // The request may move money: once it is on its way the exchange runs to its end.
  if (!callCancel::settle()) return fail(cancelledBeforeRequest());
  EmoneyExchange exchange(link);
  LinkStatus status = exchange.sendRequest(payload.bytes(), request.quickTimeoutMs, request.stray);
  if (status == LinkStatus::Ok) {
    status = exchange.receiveAnswer(request.form, request.answerCode, request.answerTimeoutMs,
                                    std::span(answer_.data(), request.answerLength));
  }
  if (status != LinkStatus::Ok) return fail(callResult(CallStage::Request, status));
  copyOut(answerOut, answer_.data(), answer_.size());
  link.close();
  return ORVEKA_OK;
}

int EbRequester::termInstal(const PadPort& port, std::uint32_t baud, const char* selector,
                            char* answerOut) {
  // The closing `true` sets dated, which the other requests leave at false. The request is ten
  // bytes: the code, one selector byte and eight for the date. Any frame within the first 100 ms
  // fails the call; after that the answer is awaited with a time-out of 3000 ms.
  return dataRequest(port, baud,
                     {code::kTermInstal, 100, StrayReply::Refused, AnswerForm::Standard,
                      code::kTermInstalAnswer, 3000, 59, true},
                     selector, 1, answerOut);
}

int EbRequester::issuerInfoBody(const PadPort& port, std::uint32_t baud, const char* selector,
                                char* answerOut) {
  // The pad may answer inside the quick check already; the patient wait takes that frame too.
  return dataRequest(port, baud,
                     {code::kIssuerInfo, 100, StrayReply::NotJudged, AnswerForm::Patient,
                      code::kIssuerInfoAnswer, 300, 39},
                     selector, 1, answerOut);
}

int EbRequester::issuerLimit(const PadPort& port, std::uint32_t baud, const char* field,
                             char* answerOut) {
  // `field` must hold two bytes unless it is null; 58 answer bytes reach answerOut, then 342
  // zeros.
  return dataRequest(port, baud,
                     {code::kIssuerLimit, 100, StrayReply::Refused, AnswerForm::Standard,
                      code::kIssuerLimitAnswer, 100, 58},
                     field, 2, answerOut);
}

int EbRequester::issuerCharg(const PadPort& port, std::uint32_t baud, const char* field,
                             char* answerOut) {
  return dataRequest(port, baud,
                     {code::kIssuerCharge, 100, StrayReply::Refused, AnswerForm::Standard,
                      code::kIssuerChargeAnswer, 100, 68},
                     field, 2, answerOut);
}

int EbRequester::beforeTransApp(const PadPort& port, std::uint32_t baud, char* typeOut,
                                char* answerOut) {
  const WipedOnReturn wiped(answer_);
  answer_.fill(0);
  if (const int opened = openLink(port, baud); opened != ORVEKA_OK) return opened;
  // The request may move money: once it is on its way the exchange runs to its end.
  if (!callCancel::settle()) return fail(cancelledBeforeRequest());
  EmoneyExchange exchange(link);
  const std::uint8_t request = code::kBeforeTransApp;
  LinkStatus status = exchange.sendRequest(std::span(&request, 1), 300, StrayReply::Accepted);
  if (status == LinkStatus::Ok) {
    status = exchange.receiveAnswer(AnswerForm::SingleLook, code::kBeforeTransAppAnswer, 100, {});
  }
  if (status != LinkStatus::Ok) return fail(callResult(CallStage::Request, status));
  // Code, two type characters, then the data that type carries.
  const auto answer = exchange.answerPayload();
  std::array<char, kTypeSize> type{};
  if (answer.size() >= 1 + kTypeSize) std::memcpy(type.data(), answer.data() + 1, kTypeSize);
  std::size_t dataSize = 0;
  bool known = true;
  if (type == std::array<char, kTypeSize>{'0', '1'}) {
    dataSize = kPaymentDataSize;
  } else if (type == std::array<char, kTypeSize>{'0', '2'}) {
    dataSize = kChargeDataSize;
  } else if (type != std::array<char, kTypeSize>{'0', '0'}) {
    known = false;
  }
  if (known) {
    recordedType_ = type;
    // The data this frame carries; the rest of the area stays zero.
    const std::size_t carried = answer.size() - (1 + kTypeSize);
    const std::size_t copied = carried < dataSize ? carried : dataSize;
    if (copied != 0) std::memcpy(answer_.data(), answer.data() + 1 + kTypeSize, copied);
  }
  // An unknown type is reported as it came, not as the type of an earlier answer.
  copyOut(typeOut, known ? recordedType_.data() : type.data(), kTypeSize);
  copyOut(answerOut, answer_.data(), answer_.size());
  link.sendCode(code::kAck);
  link.close();
  return ORVEKA_OK;
}

int EbRequester::textDelivery(const PadPort& port, std::uint32_t baud,
                              const PayloadBuilder& payload) {
  if (payload.overflowed()) return textTooLong();
  if (const int opened = openLink(port, baud); opened != ORVEKA_OK) return opened;
  // The request may move money: once it is on its way the exchange runs to its end.
  if (!callCancel::settle()) return fail(cancelledBeforeRequest());
  EmoneyExchange exchange(link);
  if (const LinkStatus status = exchange.sendText(payload.bytes()); status != LinkStatus::Ok) {
    return fail(callResult(CallStage::Request, status));
  }
  link.close();
  return ORVEKA_OK;
}

namespace {

// An overflow stays recorded in the returned builder, so a caller may add fields to it and leave
// the test to the delivery.
PayloadBuilder codeAndText(std::uint8_t code, const char* text) {
  PayloadBuilder payload;
  payload.put(code);
  payload.putText(text);
  return payload;
}

}  // namespace

int EbRequester::resTermInstal(const PadPort& port, std::uint32_t baud, const char* text) {
  return textDelivery(port, baud, codeAndText(code::kResTermInstal, text));
}

int EbRequester::resIssuerInfoBody(const PadPort& port, std::uint32_t baud, const char* text) {
  return textDelivery(port, baud, codeAndText(code::kResIssuerInfo, text));
}

int EbRequester::resIssuerLimit(const PadPort& port, std::uint32_t baud, const char* text) {
  return textDelivery(port, baud, codeAndText(code::kResIssuerLimit, text));
}

int EbRequester::resIssuerCharg(const PadPort& port, std::uint32_t baud, const char* text) {
  return textDelivery(port, baud, codeAndText(code::kResIssuerCharge, text));
}

int EbRequester::transCan2(const PadPort& port, std::uint32_t baud, const char* text,
                           const char* displayLine) {
  PayloadBuilder payload = codeAndText(code::kTransCancel, text);
  payload.putLine(displayLine);
  // A line takes 17 bytes, 16 and a separator, so the four lines and the code use 69 bytes of the
  // frame and the text has to fit in the rest.
  for (int i = 0; i < 3; ++i) payload.putLine(kFillerText);
  return textDelivery(port, baud, payload);
}

int EbRequester::resTransCon(const PadPort& port, std::uint32_t baud, const char* type,
                             const char* text) {
  PayloadBuilder payload;
  // Two characters decide; the second is read only when the first is there.
  if (type != nullptr && type[0] == '0' && type[1] == '0') payload.put(code::kResTransConDone);
  if (type != nullptr && type[0] == '0' && type[1] == '1') payload.put(code::kResTransConFailed);
  payload.putText(text);
  if (payload.overflowed()) return textTooLong();
  if (const int opened = openLink(port, baud); opened != ORVEKA_OK) return opened;
  // The request may move money: once it is on its way the exchange runs to its end.
  if (!callCancel::settle()) return fail(cancelledBeforeRequest());
  // Nothing to deliver is not sent as an empty frame the pad could not take. The pad's answer
  // is not judged, but a port that failed under the delivery delivered nothing.
  if (payload.size() != 0 &&
      EmoneyExchange(link).sendText(payload.bytes()) == LinkStatus::PortFailed) {
    return fail(ORVEKA_PORT_FAILED);
  }
  link.close();
  return ORVEKA_OK;
}

}  // namespace orveka
