#pragma once

#include <cstdint>
#include <span>

// Every code the pad and the PC exchange, named once: the frame bytes, the short replies, each
// request with its answer, and the answers. The library's controllers, its frame texts and the
// simulator speak these names; no other file spells a code's number.
namespace orveka::code {

// The frame and the short replies.
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;  // also ends the card data inside a card answer
inline constexpr std::uint8_t kEot = 0x04;  // ends an exchange; the pad's "no answer"
inline constexpr std::uint8_t kAck = 0x06;
inline constexpr std::uint8_t kNak = 0x15;
inline constexpr std::uint8_t kEsc = 0x1B;  // the customer cancelled on the pad
inline constexpr std::uint8_t kFieldSeparator = 0x1C;

// Pen frames, sent by the pad after a sign start: the code and two coordinate bytes. Models that
// send each point twice send kPenAlt first.
inline constexpr std::uint8_t kPen = 0xB1;
inline constexpr std::uint8_t kPenAlt = 0xB7;
inline constexpr std::uint8_t kPenUp = 0xEF;  // both coordinate bytes: the pen was lifted

// Requests of the PC, each with the answer it waits for.
inline constexpr std::uint8_t kDeviceCheck = 0xA0;       // "99"; answered by ACK
inline constexpr std::uint8_t kSignStart = 0xA1;         // pen frames, then the pad's OK
inline constexpr std::uint8_t kSignStartPdx5000 = 0xA7;  // the same on the PDX-5000
inline constexpr std::uint8_t kSignDataRequest = 0xA2;   // answered by kSignData
inline constexpr std::uint8_t kEntryRequest = 0xA3;      // a number or password; kEntryAnswer
inline constexpr std::uint8_t kPinRequest = 0xA4;        // answered by kPinAnswer
inline constexpr std::uint8_t kCardRead = 0xC1;          // answered by kCardAnswer
inline constexpr std::uint8_t kQrPicture = 0xC2;         // nothing awaited
inline constexpr std::uint8_t kAccountChoice = 0xC3;     // answered by kAccountAnswer
// The e-money requests.
inline constexpr std::uint8_t kTermInstal = 0xE1;      // answered by kTermInstalAnswer
inline constexpr std::uint8_t kIssuerInfo = 0xE2;      // answered by kIssuerInfoAnswer
inline constexpr std::uint8_t kIssuerLimit = 0xE3;     // answered by kIssuerLimitAnswer
inline constexpr std::uint8_t kIssuerCharge = 0xE4;    // answered by kIssuerChargeAnswer
inline constexpr std::uint8_t kPayment = 0xE5;         // answered by kPaymentAnswer
inline constexpr std::uint8_t kCharge = 0xE6;          // answered by kChargeAnswer
inline constexpr std::uint8_t kBeforeTransApp = 0xE7;  // answered by kBeforeTransAppAnswer
inline constexpr std::uint8_t kBalanceCheck = 0xE8;    // answered by kBalanceAnswer
inline constexpr std::uint8_t kTransCancel = 0x6F;     // kCancelAnswer or kCancelDone
// Text deliveries: the POS program's texts back to the pad, each acknowledged by ACK.
inline constexpr std::uint8_t kResTermInstal = 0x1F;
inline constexpr std::uint8_t kResIssuerInfo = 0x2F;
inline constexpr std::uint8_t kResIssuerLimit = 0x3F;
inline constexpr std::uint8_t kResIssuerCharge = 0x4F;
inline constexpr std::uint8_t kResTransConDone = 0x7F;    // transaction reply, type "00"
inline constexpr std::uint8_t kResTransConFailed = 0x0F;  // transaction reply, type "01"

// Answers of the pad.
inline constexpr std::uint8_t kSignData = 0xB2;
inline constexpr std::uint8_t kEntryAnswer = 0xB3;
inline constexpr std::uint8_t kPinAnswer = 0xB4;
inline constexpr std::uint8_t kCardAnswer = 0xD1;
inline constexpr std::uint8_t kAccountAnswer = 0xD3;
inline constexpr std::uint8_t kBeforeTransAppAnswer = 0x7E;
inline constexpr std::uint8_t kCancelDone = 0xF0;
inline constexpr std::uint8_t kTermInstalAnswer = 0xF1;
inline constexpr std::uint8_t kIssuerInfoAnswer = 0xF2;
inline constexpr std::uint8_t kIssuerLimitAnswer = 0xF3;
inline constexpr std::uint8_t kIssuerChargeAnswer = 0xF4;
inline constexpr std::uint8_t kPaymentAnswer = 0xF5;
inline constexpr std::uint8_t kChargeAnswer = 0xF6;
inline constexpr std::uint8_t kCancelAnswer = 0xF7;
inline constexpr std::uint8_t kBalanceAnswer = 0xF8;

// A code as a person reads it in a trace or a failure note.
struct CodeName {
  std::uint8_t code;
  const char* name;
};

inline constexpr CodeName kCodeNames[] = {
    {kEot, "EOT"},
    {kAck, "ACK"},
    {kNak, "NAK"},
    {kEsc, "ESC"},
    {kDeviceCheck, "device check"},
    {kSignStart, "sign start"},
    {kSignStartPdx5000, "sign start"},
    {kSignDataRequest, "sign data request"},
    {kEntryRequest, "entry request"},
    {kPinRequest, "PIN request"},
    {kPen, "pen"},
    {kPenAlt, "pen"},
    {kSignData, "sign data"},
    {kEntryAnswer, "entry answer"},
    {kPinAnswer, "PIN answer"},
    {kCardRead, "card read request"},
    {kQrPicture, "QR picture"},
    {kAccountChoice, "account choice request"},
    {kCardAnswer, "card answer"},
    {kAccountAnswer, "account answer"},
    {kTermInstal, "e-money terminal install request"},
    {kIssuerInfo, "e-money issuer info request"},
    {kIssuerLimit, "e-money issuer limit request"},
    {kIssuerCharge, "e-money issuer charge request"},
    {kPayment, "e-money payment"},
    {kCharge, "e-money charge"},
    {kBeforeTransApp, "e-money pre-transaction request"},
    {kBalanceCheck, "e-money balance check"},
    {kTransCancel, "e-money cancel"},
    {kResTermInstal, "e-money text delivery"},
    {kResIssuerInfo, "e-money text delivery"},
    {kResIssuerLimit, "e-money text delivery"},
    {kResIssuerCharge, "e-money text delivery"},
    {kResTransConDone, "e-money text delivery"},
    {kResTransConFailed, "e-money text delivery"},
    {kBeforeTransAppAnswer, "e-money pre-transaction answer"},
    {kCancelDone, "e-money answer"},
    {kTermInstalAnswer, "e-money answer"},
    {kIssuerInfoAnswer, "e-money answer"},
    {kIssuerLimitAnswer, "e-money answer"},
    {kIssuerChargeAnswer, "e-money answer"},
    {kPaymentAnswer, "e-money answer"},
    {kChargeAnswer, "e-money answer"},
    {kCancelAnswer, "e-money answer"},
    {kBalanceAnswer, "e-money answer"},
};

constexpr bool isPenCode(std::uint8_t c) {
  return c == kPen || c == kPenAlt;
}

}  // namespace orveka::code
