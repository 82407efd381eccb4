#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "link/frame_codec.h"
#include "link/link_status.h"

namespace orveka::sim {

using Clock = std::chrono::steady_clock;

// One frame as it crossed the line, STX to check byte.
struct RecordedFrame {
  std::vector<std::uint8_t> bytes;
  LinkStatus status = LinkStatus::Ok;  // Ok, or BadFrame for a malformed one
  Clock::time_point startedAt;         // its STX
  Clock::time_point at;                // its check byte

  bool isPen() const { return bytes.size() > 1 && isPenCode(bytes[1]); }
  // The command or reply code (the pen code for a pen frame); 0 for a frame too short to have one.
  std::uint8_t code() const {
    if (isPen()) return bytes[1];
    return bytes.size() > 3 ? bytes[3] : 0;
  }
  // The payload, code first, without ETX and check byte (empty for a pen frame).
  std::vector<std::uint8_t> payload() const {
    if (isPen() || bytes.size() < 6) return {};
    return {bytes.begin() + 3, bytes.end() - 2};
  }
};

}  // namespace orveka::sim
