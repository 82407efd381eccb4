#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orveka::sim {

using Bytes = std::vector<std::uint8_t>;

// A text delivery (code::kResTermInstal ... code::kResTransConFailed, and code::kTransCancel
// with a display line): the pad acknowledges it.
bool isTextDelivery(std::uint8_t code);

// An answer the pad sends by itself a little after the request (no customer involved): the
// e-money data requests (code::kTermInstal to code::kIssuerCharge, code::kBeforeTransApp). Its
// code and data length.
struct DataAnswer {
  std::uint8_t code;
  std::size_t length;
  int delayMs;  // after the request: past the library's quick check, within its answer wait
};
std::optional<DataAnswer> dataAnswerOf(std::uint8_t requestCode);

// Requests that wait for the customer, with the code and fixed data length of their answer
// (0 for a length the answer states itself).
struct CustomerAnswer {
  std::uint8_t code;
  std::size_t fixedLength;
};
std::optional<CustomerAnswer> customerAnswerOf(std::uint8_t requestCode);

// Filler data for pass-through answers: recognisable, and never a byte the frame format uses.
Bytes fillerData(std::size_t length);

// code::kEntryAnswer: two decimal length digits and the characters (at most 99).
Bytes entryAnswer(const Bytes& text);
// code::kPinAnswer: length digits "16", two further bytes, the 16-byte PIN field.
Bytes pinAnswer(const Bytes& field);
// code::kCardAnswer: length digits, one unused byte, the card data (at most 40 bytes).
Bytes cardAnswer(const Bytes& data);
// code::kBeforeTransAppAnswer: the two-character type and the data its type carries (none, 345 or
// 221 bytes).
Bytes beforeTransAppAnswer(const std::string& type, const Bytes& data);
// A fixed-length answer: the code and `data` cut or filled up with filler to `length`.
Bytes fixedAnswer(std::uint8_t code, std::size_t length, const Bytes& data);

}  // namespace orveka::sim
