#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "sim/pad_simulator.h"

namespace orveka::test {

// Header only: the support library does not link the simulator.
// Whether the last frame the pad received is `code`, waiting up to 2 s for it: a cancelled call
// writes its closing device check and returns without waiting for the reply, so the frame may
// still be on its way to the pad.
inline bool lastReceivedBecomes(const sim::PadSimulator& pad, std::uint8_t code) {
  const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    const auto frames = pad.received();
    if (!frames.empty() && frames.back().code() == code) return true;
    if (std::chrono::steady_clock::now() > due) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace orveka::test
