#include "sim/pad_answers.h"

#include <algorithm>

namespace orveka::sim {
namespace {

void appendDigits(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>('0' + value / 10 % 10));
  out.push_back(static_cast<std::uint8_t>('0' + value % 10));
}

}  // namespace

bool isTextDelivery(std::uint8_t code) {
  switch (code) {
    case 0x1F:
    case 0x2F:
    case 0x3F:
    case 0x4F:
    case 0x6F:
    case 0x7F:
    case 0x0F:
      return true;
    default:
      return false;
  }
}

std::optional<DataAnswer> dataAnswerOf(std::uint8_t requestCode) {
  switch (requestCode) {
    case request::kTermInstal:
      return DataAnswer{0xF1, 59, 300};
    case request::kIssuerInfo:
      return DataAnswer{0xF2, 39, 200};
    // The library takes these only between its 100 ms quick check and 100 ms after it.
    case request::kIssuerLimit:
      return DataAnswer{0xF3, 58, 150};
    case request::kIssuerCharge:
      return DataAnswer{0xF4, 68, 150};
    // Taken during the 300 ms quick check itself.
    case request::kBeforeTransApp:
      return DataAnswer{answer::kBeforeTransApp, 0, 50};
    default:
      return std::nullopt;
  }
}

std::optional<CustomerAnswer> customerAnswerOf(std::uint8_t requestCode) {
  switch (requestCode) {
    case request::kNumberEntry:
      return CustomerAnswer{answer::kEntry, 0};
    case request::kPinEntry:
      return CustomerAnswer{answer::kPin, 0};
    case request::kCardRead:
      return CustomerAnswer{answer::kCard, 0};
    case request::kAccountChoice:
      return CustomerAnswer{answer::kAccount, 0};
    case request::kTransApp:
      return CustomerAnswer{0xF5, 345};
    case request::kChargeContact:
      return CustomerAnswer{0xF6, 221};
    case request::kTransCancel:
      return CustomerAnswer{answer::kTransCancel, 227};
    case request::kBalanceCheck:
      return CustomerAnswer{0xF8, 74};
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
  const std::size_t n = std::min<std::size_t>(text.size(), 99);
  Bytes out{answer::kEntry};
  appendDigits(out, n);
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

Bytes pinAnswer(const Bytes& field) {
  Bytes out{answer::kPin, '1', '6', '0', '0'};
  Bytes padded = field;
  padded.resize(16, 'F');
  out.insert(out.end(), padded.begin(), padded.end());
  return out;
}

Bytes cardAnswer(const Bytes& data) {
  const std::size_t n = std::min<std::size_t>(data.size(), 40);
  Bytes out{answer::kCard};
  appendDigits(out, n);
  out.push_back(' ');
  out.insert(out.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

Bytes beforeTransAppAnswer(const std::string& type, const Bytes& data) {
  Bytes out;
  out.reserve(1 + type.size() + 345);
  out.push_back(answer::kBeforeTransApp);
  out.insert(out.end(), type.begin(), type.end());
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
    const Bytes filler = fillerData(length);
    body.insert(body.end(), filler.begin() + static_cast<std::ptrdiff_t>(body.size()),
                filler.end());
  }
  body.resize(length);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace orveka::sim
