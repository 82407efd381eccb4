/*
 * Sorts request codes by the kind of reaction they get and builds the payloads of the pad's
 * answers. The sorting functions are plain lookups: a code outside their group gives false or no
 * value, so the caller can try one group after another. The building functions put the answer code
 * first and then the data, cut or filled to the length that answer calls for. They keep no state
 * and add no framing.
 */
#include "sim/pad_answers.h"

#include "base/pad_codes.h"

#include <algorithm>

namespace orveka::sim {
namespace {

// Writes only the two lowest decimal digits: 7 gives "07" and 40 gives "40", but 123 would give
// "23". Callers therefore limit the value first.
void appendDigits(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>('0' + value / 10 % 10));
  out.push_back(static_cast<std::uint8_t>('0' + value % 10));
}

}  // namespace

bool isTextDelivery(std::uint8_t code) {
  switch (code) {
    case code::kResTermInstal:
    case code::kResIssuerInfo:
    case code::kResIssuerLimit:
    case code::kResIssuerCharge:
    // Also listed in customerAnswerOf: the cancel is acknowledged first and still gets a
    // customer's answer later.
    case code::kTransCancel:
    case code::kResTransConDone:
    case code::kResTransConFailed:
      return true;
    default:
      return false;
  }
}

std::optional<DataAnswer> dataAnswerOf(std::uint8_t requestCode) {
  switch (requestCode) {
    case code::kTermInstal:
      return DataAnswer{code::kTermInstalAnswer, 59, 300};
    case code::kIssuerInfo:
      return DataAnswer{code::kIssuerInfoAnswer, 39, 200};
    // The library takes these only between its 100 ms quick check and 100 ms after it.
    case code::kIssuerLimit:
      return DataAnswer{code::kIssuerLimitAnswer, 58, 150};
    case code::kIssuerCharge:
      return DataAnswer{code::kIssuerChargeAnswer, 68, 150};
    // Taken during the 300 ms quick check itself.
    case code::kBeforeTransApp:
      return DataAnswer{code::kBeforeTransAppAnswer, 0, 50};
    default:
      return std::nullopt;
  }
}

std::optional<CustomerAnswer> customerAnswerOf(std::uint8_t requestCode) {
  switch (requestCode) {
    case code::kEntryRequest:
      return CustomerAnswer{code::kEntryAnswer, 0};
    case code::kPinRequest:
      return CustomerAnswer{code::kPinAnswer, 0};
    case code::kCardRead:
      return CustomerAnswer{code::kCardAnswer, 0};
    case code::kAccountChoice:
      return CustomerAnswer{code::kAccountAnswer, 0};
    case code::kPayment:
      return CustomerAnswer{code::kPaymentAnswer, 345};
    case code::kCharge:
      return CustomerAnswer{code::kChargeAnswer, 221};
    case code::kTransCancel:
      return CustomerAnswer{code::kCancelAnswer, 227};
    case code::kBalanceCheck:
      return CustomerAnswer{code::kBalanceAnswer, 74};
    default:
      return std::nullopt;
  }
}

Bytes fillerData(std::size_t length) {
  Bytes data(length);
  for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>('0' + i % 10);
  return data;
}

Bytes entryAnswer(const Bytes& text) {
  // Cut before the digits are written, so that the stated length and the characters that follow
  // agree.
  const std::size_t n = std::min<std::size_t>(text.size(), 99);
  Bytes out{code::kEntryAnswer};
  appendDigits(out, n);
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

Bytes pinAnswer(const Bytes& field) {
  Bytes out{code::kPinAnswer, '1', '6', '0', '0'};
  Bytes padded = field;
  // The stated length is a fixed 16, so the field must match it: "1234" gets twelve 'F' bytes and
  // a longer field is cut.
  padded.resize(16, 'F');
  out.insert(out.end(), padded.begin(), padded.end());
  return out;
}

Bytes cardAnswer(const Bytes& data) {
  const std::size_t n = std::min<std::size_t>(data.size(), 40);
  Bytes out{code::kCardAnswer};
  appendDigits(out, n);
  // This byte is not counted in the length digits: 40 bytes of card data make a payload of 44.
  out.push_back(' ');
  out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

Bytes beforeTransAppAnswer(const std::string& type, const Bytes& data) {
  Bytes out;
  out.reserve(1 + type.size() + 345);
  out.push_back(code::kBeforeTransAppAnswer);
  out.insert(out.end(), type.begin(), type.end());
  // A type other than these two carries no data, and the resize below then drops what was passed
  // in.
  const std::size_t length = type == "01" ? 345 : type == "02" ? 221 : 0;
  Bytes body = data.empty() ? fillerData(length) : data;
  body.resize(length, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes fixedAnswer(std::uint8_t code, std::size_t length, const Bytes& data) {
  Bytes out{code};
  Bytes body = data;
  if (body.size() < length) {
    // Filler is made at full length and only its tail is used, so its digits go on by position: 3
    // bytes cut to length 8 are followed by "34567".
    const Bytes filler = fillerData(length);
    body.insert(body.end(), filler.begin() + static_cast<std::ptrdiff_t>(body.size()),
                filler.end());
  }
  body.resize(length);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace orveka::sim
