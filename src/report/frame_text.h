#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orveka::report {

// What a frame's description needs to know of the exchange it belongs to.
struct FrameContext {
  // The entry answer under way answers a password request: its characters are not shown at all.
  bool passwordEntry = false;

  // Takes note of a frame sent to the pad (an entry request says what its answer holds).
  void follow(std::span<const std::uint8_t> sentFrame);
};

// A frame (STX to check byte) for a person to read: the command named, display lines decoded to
// UTF-8, every text taken from the frame escaped (trace_text.h), secrets hidden. Each request's
// fields are found by its fixed layout, never by searching for a separator that a caller's text
// may hold. Keys are never shown, PIN fields and passwords are masked whole, card,
// account and customer numbers show their last four characters only, sign data its length only.
// The first line names the frame; display lines follow it, one a line.
std::vector<std::string> describeFrame(std::span<const std::uint8_t> frame, bool intact,
                                       const FrameContext& context = {});

// The display lines a request carries, decoded to UTF-8 and escaped (empty for a request without
// any).
std::vector<std::string> displayLines(std::span<const std::uint8_t> payload);

// The name of a command or reply code ("device check", "ACK"); "unknown" for others.
const char* codeName(std::uint8_t code);

}  // namespace orveka::report
