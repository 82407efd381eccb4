#pragma once

#include <cstdint>
#include <vector>

#include "sim/pad_rule.h"

namespace orveka::sim {

// The bytes of one frame carrying `payload`, with `faults` applied (dropLine is the caller's).
Bytes wireFrame(const Bytes& payload, const FrameFaults& faults = {});

// A pen frame: STX, pen code, x, y, ETX, check byte.
Bytes wirePenFrame(std::uint8_t penCode, std::uint8_t x, std::uint8_t y);

// Payload size an oversize frame is stretched to: past the library's 2048-byte buffer.
inline constexpr std::size_t kOversizePayload = 2100;

}  // namespace orveka::sim
