#pragma once

#include <cstdint>
#include <vector>

namespace orveka::sim {

using Bytes = std::vector<std::uint8_t>;

// What can go wrong with one frame the pad sends.
struct FrameFaults {
  bool badCheck = false;        // the check byte is off by one bit
  bool truncated = false;       // only the first half of the frame goes out
  bool noiseBeforeStx = false;  // a few stray bytes precede the frame
  bool oversize = false;        // the payload is stretched past the library's 2048-byte buffer
  int lengthDelta = 0;          // the length field claims this many bytes more (or fewer)
  bool dropLine = false;        // the line hangs up after the frame (or instead of it)

  bool any() const {
    return badCheck || truncated || noiseBeforeStx || oversize || lengthDelta != 0 || dropLine;
  }
};

// A scripted reaction of the pad to one request code, in place of what a well-behaved pad does.
struct PadRule {
  enum class Reply {
    Default,  // the well-behaved pad's own reaction (faults and delay still apply)
    Silent,   // nothing at all
    Ack,
    Nak,
    Esc,
    Eot,
    Payload,  // `payload` as one frame
  };

  Reply reply = Reply::Default;
  Bytes payload;
  int delayMs = -1;  // -1: the reaction's own timing
  int times = 1;     // how many requests it serves; 0 for every one from now on
  FrameFaults faults;
};

}  // namespace orveka::sim
