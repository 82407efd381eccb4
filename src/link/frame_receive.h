#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "link/frame_codec.h"
#include "link/link_status.h"

namespace orveka {

// The timing rules of one receive, apart from the port and the clock (times are milliseconds of
// a monotonic clock), so that the rules can be driven by a fuzzer with a clock of its own.
//
// The time-out is a wait for the next byte: a frame whose bytes keep coming is never cut by it,
// however slowly they come. The receive as a whole is bounded: it ends by `deadlineMs` (the
// caller's time-out plus the line time of the longest frame), except that each read which brings
// bytes of a frame that fits the buffer allows that frame one more time-out from then on; such a
// frame has at most the buffer's size of bytes, so the bound stays finite. Noise and frames too
// long for the buffer get no more time: a line that never completes a frame ends as BadFrame.
class FrameReceive {
 public:
  enum class WakeFor { AnyFrame, WellFormedFrame };
  // What the port is to do next: wait at most `ms` for `wakeThreshold` bytes.
  struct Wait {
    std::uint32_t ms;
    std::size_t wakeThreshold;
  };

  // A receive that starts at `nowMs`.
  FrameReceive(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs, std::uint64_t nowMs,
               std::uint64_t deadlineMs, bool lineBusy, WakeFor wakeFor)
      : assembler_(buffer.data(), buffer.size()),
        capacity_(buffer.size()),
        timeoutMs_(timeoutMs),
        deadlineMs_(deadlineMs),
        frameDeadlineMs_(deadlineMs),
        lastByteMs_(nowMs),
        lineBusy_(lineBusy),
        wakeFor_(wakeFor) {}

  // Takes the bytes the port gave at `nowMs` up to the end of a frame; returns how many it took
  // (the rest belong to the next receive).
  std::size_t take(std::span<const std::uint8_t> bytes, std::uint64_t nowMs);
  // A frame ended (Ok or BadFrame, see result()).
  bool frameEnded() const { return ended_; }
  // The next wait, or nothing when the receive's time is up (then result() says how it ended).
  std::optional<Wait> nextWait(std::uint64_t nowMs);
  // The port's wait of `waitedMs` ended at `nowMs` with no byte to read: the receive ends.
  void waitTimedOut(std::uint32_t waitedMs, std::uint64_t nowMs);
  // Ok, BadFrame, or Timeout (silence of the time-out before a byte).
  LinkStatus result() const { return result_; }
  // True when the end came from the receive's bound rather than silence or the frame itself.
  bool cutByBound() const { return cutByBound_; }

  const FrameAssembler& assembler() const { return assembler_; }

 private:
  // Ends the receive at `nowMs` for want of time: silence of the time-out since the last byte
  // (or the start) is a time-out; a line that was sending until the bound cut it, a bad frame.
  void endForTime(std::uint64_t nowMs);

  FrameAssembler assembler_;
  std::size_t capacity_;
  std::uint32_t timeoutMs_;
  std::uint64_t deadlineMs_;
  std::uint64_t frameDeadlineMs_;
  std::uint64_t lastByteMs_;  // silence is counted from here: the last byte, or the start
  bool lineBusy_;
  WakeFor wakeFor_;
  bool ended_ = false;
  bool cutByBound_ = false;
  LinkStatus result_ = LinkStatus::Timeout;
};

}  // namespace orveka
