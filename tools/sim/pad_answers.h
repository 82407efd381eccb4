#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orveka::sim {

using Bytes = std::vector<std::uint8_t>;

// Request and answer codes of the pad.
namespace request {
inline constexpr std::uint8_t kDeviceCheck = 0xA0;
inline constexpr std::uint8_t kSignStart = 0xA1;
inline constexpr std::uint8_t kSignData = 0xA2;
inline constexpr std::uint8_t kNumberEntry = 0xA3;
inline constexpr std::uint8_t kPinEntry = 0xA4;
inline constexpr std::uint8_t kSignStartPdx5000 = 0xA7;
inline constexpr std::uint8_t kCardRead = 0xC1;
inline constexpr std::uint8_t kQrPicture = 0xC2;
inline constexpr std::uint8_t kAccountChoice = 0xC3;
inline constexpr std::uint8_t kTermInstal = 0xE1;
inline constexpr std::uint8_t kIssuerInfo = 0xE2;
inline constexpr std::uint8_t kIssuerLimit = 0xE3;
inline constexpr std::uint8_t kIssuerCharge = 0xE4;
inline constexpr std::uint8_t kTransApp = 0xE5;
inline constexpr std::uint8_t kChargeContact = 0xE6;
inline constexpr std::uint8_t kBeforeTransApp = 0xE7;
inline constexpr std::uint8_t kBalanceCheck = 0xE8;
inline constexpr std::uint8_t kTransCancel = 0x6F;  // also the cancel text delivery
}  // namespace request

namespace answer {
inline constexpr std::uint8_t kSignData = 0xB2;
inline constexpr std::uint8_t kEntry = 0xB3;
inline constexpr std::uint8_t kPin = 0xB4;
inline constexpr std::uint8_t kCard = 0xD1;
inline constexpr std::uint8_t kAccount = 0xD3;
inline constexpr std::uint8_t kBeforeTransApp = 0x7E;
inline constexpr std::uint8_t kTransCancel = 0xF7;
}  // namespace answer

// A text delivery (0x1F, 0x2F, 0x3F, 0x4F, 0x6F, 0x7F, 0x0F): the pad acknowledges it.
bool isTextDelivery(std::uint8_t code);

// An answer the pad sends by itself a little after the request (no customer involved): the
// e-money data requests 0xE1 to 0xE4 and 0xE7. Its code and data length.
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

// 0xB3: two decimal length digits and the characters (at most 99).
Bytes entryAnswer(const Bytes& text);
// 0xB4: length digits "16", two further bytes, the 16-byte PIN field.
Bytes pinAnswer(const Bytes& field);
// 0xD1: length digits, one unused byte, the card data (at most 40 bytes).
Bytes cardAnswer(const Bytes& data);
// 0x7E: the two-character type and the data its type carries (none, 345 or 221 bytes).
Bytes beforeTransAppAnswer(const std::string& type, const Bytes& data);
// A fixed-length answer: the code and `data` cut or filled up with filler to `length`.
Bytes fixedAnswer(std::uint8_t code, std::size_t length, const Bytes& data);

}  // namespace orveka::sim
