#pragma once

#include <cstdint>

namespace orveka {

// Status of every link and request operation.
enum class LinkStatus : std::uint32_t {
  Ok = 0,
  NotOpen = 2,
  AlreadyOpen = 3,
  CancelledOnPad = 4,  // reply code ESC
  PadEnded = 5,        // reply code EOT in place of the awaited answer
  PortFailed = 6,      // the port cannot be opened or configured, or it failed once open
  Timeout = 7,         // no byte in time
  BadFrame = 8,        // malformed frame, wrong check byte, unexpected reply, retries exhausted
  CancelledOnPc = 9,   // orveka_cancel ended the wait
};

// Link outcomes that end the call wherever they come: the port failed under it (the pad or its
// adapter gone), or orveka_cancel ended the wait.
constexpr bool endsTheCall(LinkStatus status) {
  return status == LinkStatus::PortFailed || status == LinkStatus::CancelledOnPc;
}

}  // namespace orveka
