// The receive's waits against a schedule of bytes and the gaps between them, on a clock of the
// target's own and a port that wakes as a terminal does (once its wake threshold is there, or at
// the end of the wait with whatever came). Whatever the schedule: the receive ends within its
// bound; a time-out is reported only after a silence of the whole time-out; a good frame is what
// the encoder makes of its payload; and a frame whose bytes all come within the time-out of the
// one before is taken whole.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "link/frame_codec.h"
#include "link/frame_receive.h"

namespace {

using namespace orveka;

// A serial port on a clock of its own: `schedule` holds each byte with the time it arrives.
struct TimedPort {
  std::vector<std::pair<std::uint64_t, std::uint8_t>> schedule;  // by arrival time
  std::size_t readUpTo = 0;  // bytes before this one have been read
  std::uint64_t now = 0;

  std::size_t arrivedBy(std::uint64_t t) const {
    return static_cast<std::size_t>(
        std::upper_bound(schedule.begin(), schedule.end(), t,
                         [](std::uint64_t at, const auto& entry) { return at < entry.first; }) -
        schedule.begin());
  }
  // As a terminal port waits: VMIN is at most 255, and bytes short of it are reported when the
  // wait ends.
  bool wait(std::uint32_t ms, std::size_t threshold) {
    threshold = std::clamp<std::size_t>(threshold, 1, 255);
    const std::size_t needed = readUpTo + threshold;
    if (arrivedBy(now) >= needed) return true;
    if (needed <= schedule.size() && schedule[needed - 1].first <= now + ms) {
      now = std::max(now, schedule[needed - 1].first);
      return true;
    }
    now += ms;
    return arrivedBy(now) > readUpTo;
  }
  std::size_t read(std::uint8_t* out, std::size_t capacity) {
    const std::size_t n = std::min(capacity, arrivedBy(now) - readUpTo);
    for (std::size_t i = 0; i < n; ++i) out[i] = schedule[readUpTo + i].second;
    readUpTo += n;
    return n;
  }
};

constexpr std::uint32_t kTimeouts[] = {100, 1000, 20, 300};
constexpr std::uint32_t kLineTimesMs[] = {535, 1070, 2139, 535};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint32_t timeoutMs = kTimeouts[data[0] & 3];
  const std::uint32_t lineTimeMs = kLineTimesMs[(data[0] >> 2) & 3];
  const bool wellFormed = (data[0] & 0x10) != 0;
  const auto wakeFor = (data[0] & 0x20) != 0 ? FrameReceive::WakeFor::WellFormedFrame
                                             : FrameReceive::WakeFor::AnyFrame;
  // A frame of the payload that follows, each byte within the time-out of the one before; or
  // raw bytes, each after a gap that may be longer than the time-out.
  TimedPort port;
  std::vector<std::uint8_t> sentFrame;
  std::uint64_t at = 0;
  if (wellFormed) {
    const std::size_t payloadSize = std::min<std::size_t>(1 + data[1] % 200, size - 2);
    const std::uint8_t* payload = data + 2;
    sentFrame.resize(payloadSize + 5);
    sentFrame.resize(encodeFrame({payload, payloadSize}, sentFrame));
    const std::uint8_t* gaps = data + 2 + payloadSize;
    const std::size_t gapCount = size - 2 - payloadSize;
    for (std::size_t i = 0; i < sentFrame.size(); ++i) {
      const std::uint8_t gap = gapCount == 0 ? 0 : gaps[i % gapCount];
      at += gap % timeoutMs;
      port.schedule.emplace_back(at, sentFrame[i]);
    }
  } else {
    for (std::size_t i = 1; i + 1 < size; i += 2) {
      at += static_cast<std::uint64_t>(data[i]) * timeoutMs / 64;
      port.schedule.emplace_back(at, data[i + 1]);
    }
  }

  std::vector<std::uint8_t> buffer(2048);
  FrameReceive receive(buffer, timeoutMs, 0, timeoutMs + lineTimeMs, false, wakeFor);
  std::uint8_t inbox[256];
  std::size_t inboxAt = 0;
  std::size_t inboxEnd = 0;
  for (int step = 0;; ++step) {
    if (step > 1'000'000) __builtin_trap();  // a receive that never ends
    inboxAt += receive.take({inbox + inboxAt, inboxEnd - inboxAt}, port.now);
    if (receive.frameEnded()) break;
    const auto wait = receive.nextWait(port.now);
    if (!wait) break;
    if (wait->ms == 0 || wait->ms > timeoutMs) __builtin_trap();
    if (!port.wait(wait->ms, wait->wakeThreshold)) {
      receive.waitTimedOut(wait->ms, port.now);
      break;
    }
    inboxAt = 0;
    inboxEnd = port.read(inbox, sizeof inbox);
  }

  // Bounded: the receive's own time, and a time-out more for each byte of a frame that fits.
  const std::uint64_t delivered = std::min<std::uint64_t>(port.readUpTo, 2053);
  if (port.now > timeoutMs + lineTimeMs + (delivered + 1) * timeoutMs) __builtin_trap();
  const LinkStatus result = receive.frameEnded() ? receive.assembler().result() : receive.result();
  // A time-out only after a whole time-out in which no byte came.
  if (result == LinkStatus::Timeout &&
      (port.now < timeoutMs || port.arrivedBy(port.now) != port.arrivedBy(port.now - timeoutMs))) {
    __builtin_trap();
  }
  if (result == LinkStatus::Ok) {
    const auto payload = receive.assembler().payload();
    std::vector<std::uint8_t> again(payload.size() + 5);
    if (!isPenCode(payload[0]) &&
        (encodeFrame(payload, again) != receive.assembler().stored() ||
         std::memcmp(again.data(), buffer.data(), receive.assembler().stored()) != 0)) {
      __builtin_trap();
    }
  }
  // The schedule is one frame whose every byte comes within the time-out of the one before.
  if (wellFormed &&
      (result != LinkStatus::Ok || receive.assembler().stored() != sentFrame.size())) {
    __builtin_trap();
  }
  return 0;
}
