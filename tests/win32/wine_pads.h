#pragma once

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
constexpr unsigned kEntryPort = 14;     // ACKs a device check; takes an entry request silently
constexpr unsigned kKeyedPort = 15;     // the same, then keys "12345" 1.5 s after the request
constexpr unsigned kSigningPort = 16;   // ACKs a device check; signs two strokes after a sign start
constexpr unsigned kHangUpPort = 17;    // ACKs a device check; hangs up 0.1 s after any other
                                        // frame, then a fresh line stands behind the port
constexpr unsigned kAbsentPort = 20;    // no device behind it

// Set by the script; without it the pads are not there and the tests that need them skip.
inline bool padsPresent() {
  return std::getenv("ORVEKA_WINE_PADS") != nullptr;
}

}  // namespace orveka::wintest
