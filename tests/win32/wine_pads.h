#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The pads that run_under_wine.py plays behind Wine's COM ports (dosdevices/com<n> links to
// pseudo-terminals). Keep the numbers in step with the PADS table of the script.
namespace orveka::wintest {

constexpr unsigned kAckPort = 5;        // answers a device check with ACK, anything else with NAK
constexpr unsigned kEscPort = 6;        // answers every frame with ESC
constexpr unsigned kSilentPort = 7;     // takes every byte and never answers
constexpr unsigned kUntouchedPort = 8;  // must not see a single byte (the script checks)
constexpr unsigned kRetryPort = 9;      // NAK, then an ACK with a wrong check byte, then ACK
constexpr unsigned kLinePort = 11;      // answers ACK + "<speed> <bits><parity><stop> <flow>"
constexpr unsigned kHighAckPort = 12;   // the ACK pad again, reached as \\.\COM12
constexpr unsigned kDeafPort = 13;      // never reads: the line fills up
constexpr unsigned kEntryPort = 14;     // ACKs a device check; takes every request silently
constexpr unsigned kCustomerPort = 15;  // the same, then answers an entry (0xA3: "12345"), a PIN
                                        // entry (0xA4), a card read (0xC1), an account choice
                                        // (0xC3) or a payment (0xE5) 1.5 s after the request
constexpr unsigned kSigningPort = 16;   // ACKs a device check; signs two strokes after a sign start
                                        // (each point twice, 0xB7 then 0xB1) and answers 0xA2
constexpr unsigned kSigning5000Port = 17;  // the same with one 0xB1 frame a point (PDX-5000)
constexpr unsigned kHangUpPort = 18;       // ACKs a device check; hangs up 0.1 s after any other
                                           // frame, then a fresh line stands behind the port
constexpr unsigned kAbsentPort = 20;       // no device behind it

// The pads' logs ("<realtime ns> rx|tx <payload hex>" lines, pad_log.h), in the folder named by
// ORVEKA_WINE_PAD_LOGS, one file per pad.
inline constexpr const char* kSilentPad = "silent";
inline constexpr const char* kWaitingPad = "waits";
inline constexpr const char* kCustomerPad = "customer";
inline constexpr const char* kSigningPad = "signs";
inline constexpr const char* kSigning5000Pad = "signs-5000";

// What the customer pad answers (its CUSTOMER_ANSWERS): the PIN field, the card answer's data and
// first length digit, the chosen account, and the payment answer's 345 bytes, byte i being the
// digit i mod 10.
inline constexpr const char* kPinField = "1234FFFFFFFFFFFF";
inline constexpr const char* kAccount = "1002000011112222";
inline constexpr const char* kCardData = "9410123456789012";
constexpr char kCardExtra = '1';
constexpr std::size_t kPaymentAnswerSize = 345;

// The signing pads' 0xB2 answer: serial, 24 bytes of sign data 0x10, 0x11, ... and the 32-byte
// trailer 0x40, 0x41, ...
inline constexpr const char* kPadSerial = "SNWINEPAD0000016";
constexpr std::size_t kPadSignDataSize = 24;
constexpr std::uint8_t kPadSignDataFirst = 0x10;
constexpr std::uint8_t kPadTrailerFirst = 0x40;

// Set by the script; without it the pads are not there and the tests that need them skip.
inline bool padsPresent() {
  return std::getenv("ORVEKA_WINE_PADS") != nullptr;
}

}  // namespace orveka::wintest
