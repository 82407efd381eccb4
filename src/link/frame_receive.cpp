#include "link/frame_receive.h"

#include <algorithm>

namespace orveka {

std::size_t FrameReceive::take(std::span<const std::uint8_t> bytes, std::uint64_t nowMs) {
  std::size_t taken = 0;
  if (!bytes.empty()) lastByteMs_ = nowMs;
  while (taken < bytes.size() && !ended_) {
    lineBusy_ = true;
    ended_ = assembler_.push(bytes[taken++]);
  }
  if (ended_) {
    result_ = assembler_.result();
    return taken;
  }
  // Bytes of a frame that can still be whole: it may take the next byte's time-out from now.
  if (taken != 0 && assembler_.frameUnderWayFits()) {
    frameDeadlineMs_ = std::max(frameDeadlineMs_, nowMs + timeoutMs_);
  }
  return taken;
}

std::optional<FrameReceive::Wait> FrameReceive::nextWait(std::uint64_t nowMs) {
  // A frame under way has its own bound; between frames only the receive's.
  const std::uint64_t bound = assembler_.frameUnderWayFits() ? frameDeadlineMs_ : deadlineMs_;
  if (nowMs >= bound) {
    endForTime(nowMs);
    return std::nullopt;
  }
  const std::uint64_t left = bound - nowMs;
  const auto ms = static_cast<std::uint32_t>(std::min<std::uint64_t>(timeoutMs_, left));
  // The wait may sleep until the frame can be whole; the port reports what came by the end of
  // the wait whatever the threshold, so a slow frame is taken in pieces, never lost.
  const std::size_t threshold = wakeFor_ == WakeFor::AnyFrame
                                    ? assembler_.bytesStillNeeded()
                                    : assembler_.wellFormedBytesStillNeeded();
  return Wait{ms, threshold};
}

void FrameReceive::waitTimedOut(std::uint32_t waitedMs, std::uint64_t nowMs) {
  // A wait of the whole time-out that saw no byte is silence, whatever the clock's rounding.
  if (waitedMs >= timeoutMs_) {
    cutByBound_ = false;
    result_ = LinkStatus::Timeout;
    return;
  }
  endForTime(nowMs);
}

void FrameReceive::endForTime(std::uint64_t nowMs) {
  const bool silent = nowMs - lastByteMs_ >= timeoutMs_;
  cutByBound_ = lineBusy_ && !silent;
  result_ = cutByBound_ ? LinkStatus::BadFrame : LinkStatus::Timeout;
}

}  // namespace orveka
