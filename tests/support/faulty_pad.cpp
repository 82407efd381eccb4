/*
 * Plays a pad from its own thread, soundly until a trigger switches the chosen fault on for good.
 * Each pass of run() first carries out queued actions that are due and writes paced or fault
 * bytes, then reads briefly and hands good frames to onFrame(), which picks the reaction. Replies
 * pass through reply(), framed() and the time-ordered outgoing_ queue, and leave by send(). Once
 * startFault() has run, reply() drops replies or framed() damages them, depending on the fault.
 * mutex_ guards what the thread shares with received().
 */
#include "support/faulty_pad.h"

#include <unistd.h>

#include <algorithm>

#include "base/pad_codes.h"
#include "link/frame_codec.h"
#include "support/pad_frame_reader.h"

namespace orveka::test {
namespace {

constexpr std::uint8_t kDeviceCheck = 0xA0;
constexpr std::uint8_t kSignDataRequest = 0xA2;
constexpr std::uint8_t kPenUp = 0xEF;
// Bytes per millisecond at 38400 baud (10 bits a byte).
constexpr double kLineBytesPerMs = 3.84;
constexpr int kTrickleGapMs = 50;

// One stroke of three points and its pen-up, joined into one block so that a single queue entry
// sends it.
FaultyPad::Bytes penStrokes() {
  FaultyPad::Bytes out;
  const std::uint8_t points[][2] = {{10, 10}, {40, 20}, {60, 12}, {kPenUp, kPenUp}};
  for (const auto& point : points) {
    const auto pen = encodePenFrame(code::kPen, point[0], point[1]);
    out.insert(out.end(), pen.begin(), pen.end());
  }
  return out;
}

}  // namespace

// The spacing in microseconds is the larger of the two limits: 38400 baud alone gives 260, and a
// byteGapMs of 2 raises that to 2000. With both at 0 it is 0, and send() does not pace.
FaultyPad::FaultyPad(Exchange exchange, LineFault fault, FaultTrigger trigger, LinePace pace)
    : exchange_(std::move(exchange)),
      fault_(fault),
      trigger_(trigger),
      // Ten bits a byte on the line.
      perByte_(std::max<long long>(pace.baud > 0 ? 10'000'000LL / pace.baud : 0,
                                   pace.byteGapMs * 1000LL)) {
  // Runs before the thread exists, so no reply can go out sound first.
  if (trigger_ == FaultTrigger::Opening) startFault();
  thread_ = std::thread([this] { run(); });
}

// The thread uses the other members, so it has to end before they are destroyed.
FaultyPad::~FaultyPad() {
  stopping_.store(true);
  thread_.join();
}

// Raises a flag only; the pad's thread starts the fault on its next pass, under the lock.
void FaultyPad::trigger() {
  manualTrigger_.store(true);
}

std::vector<FaultyPad::Bytes> FaultyPad::received() const {
  const std::lock_guard lock(mutex_);
  return received_;
}

FaultyPad::Bytes FaultyPad::framed(const Bytes& payload) const {
  Bytes out(payload.size() + 5);
  out.resize(encodeFrame(payload, out));
  if (!faulting_.load()) return out;
  // XOR with a nonzero mask changes the byte whatever its value, so the check is sure to be wrong.
  if (fault_ == LineFault::BadCheckByte) out.back() ^= 0x5A;
  if (fault_ == LineFault::LyingLength) {
    // A stated length of 4 becomes 1004, which is 0x03EC, so the two bytes turn into 03 and EC.
    const std::uint16_t stated = static_cast<std::uint16_t>(((out[1] << 8) | out[2]) + 1000);
    out[1] = static_cast<std::uint8_t>(stated >> 8);
    out[2] = static_cast<std::uint8_t>(stated & 0xFF);
  }
  return out;
}

void FaultyPad::reply(const Bytes& payload, int delayMs) {
  if (faulting_.load() &&
      (fault_ == LineFault::Silence || fault_ == LineFault::HungUp ||
       fault_ == LineFault::NoiseStream || fault_ == LineFault::TricklingBytes)) {
    return;
  }
  // The frame takes its sound or damaged form here, when it is queued, not when it is sent.
  schedule(delayMs, Action::Send, framed(payload));
}

void FaultyPad::schedule(int delayMs, Action action, Bytes bytes) {
  outgoing_.push_back(
      {Clock::now() + std::chrono::milliseconds(delayMs), action, std::move(bytes)});
  // A stable sort keeps entries with the same due time in the order they were scheduled.
  std::stable_sort(outgoing_.begin(), outgoing_.end(),
                   [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
}

void FaultyPad::startFault() {
  // Later calls do nothing, so a second trigger neither restarts the fault's clock nor discards
  // replies queued since.
  if (faulting_.exchange(true)) return;
  faultSince_ = Clock::now();
  streamed_ = 0;
  // Replies queued earlier are still in sound form and must not follow the fault.
  outgoing_.clear();
  if (fault_ == LineFault::HungUp) pty_.hangUp();
}

// The faults that are a stream of their own, at the pace the line would carry them.
void FaultyPad::streamFault() {
  if (!faulting_.load() || pty_.masterFd() < 0) return;
  const auto sinceMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - faultSince_).count();
  // The total the line should have carried since the fault began: after 100 ms, 384 bytes of
  // noise, or 3 + 2 = 5 trickled bytes.
  std::uint64_t due = 0;
  if (fault_ == LineFault::NoiseStream) {
    due = static_cast<std::uint64_t>(static_cast<double>(sinceMs) * kLineBytesPerMs);
  } else if (fault_ == LineFault::TricklingBytes) {
    due = 3 + static_cast<std::uint64_t>(sinceMs / kTrickleGapMs);
  } else {
    return;
  }
  if (due <= streamed_) return;
  // What the line can take now; the rest follows as the library reads.
  Bytes bytes(std::min<std::uint64_t>(due - streamed_, 256), 0x00);
  if (fault_ == LineFault::TricklingBytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::uint64_t at = streamed_ + i;
      bytes[i] = at == 0 ? code::kStx : at < 3 ? 0xFF : 0x55;
    }
  }
  const ssize_t n = ::write(pty_.masterFd(), bytes.data(), bytes.size());
  // The master does not block and may take only part; counting what it took leaves the rest for
  // the next pass.
  if (n > 0) streamed_ += static_cast<std::uint64_t>(n);
}

void FaultyPad::onFrame(const Bytes& payload) {
  received_.push_back(payload);
  const std::uint8_t command = payload[0];
  const bool isRequest = std::find(exchange_.requestCodes.begin(), exchange_.requestCodes.end(),
                                   command) != exchange_.requestCodes.end();
  if (command == kDeviceCheck) {
    ++deviceChecks_;
    // The fault starts before the reply is made, so this very reply is dropped or damaged.
    if ((trigger_ == FaultTrigger::DeviceCheck && deviceChecks_ == 1) ||
        (trigger_ == FaultTrigger::ClosingCheck && answered_)) {
      startFault();
    }
    reply({code::kAck});
    if (trigger_ == FaultTrigger::AfterDeviceCheck && deviceChecks_ == 1) {
      // The fault follows the ACK at once, while the library drains and sends its request.
      schedule(1, Action::StartFault);
    }
    return;
  }
  if (command == kSignDataRequest) {
    answered_ = true;
    if (trigger_ == FaultTrigger::AnswerWait) startFault();
    if (!exchange_.signDataAnswer.empty()) reply(exchange_.signDataAnswer, 100);
    return;
  }
  // A request may consist of several codes; the first one gets the reaction and the rest are taken
  // silently, as are unknown codes.
  if (!isRequest || requestSeen_) return;
  requestSeen_ = true;
  if (trigger_ == FaultTrigger::Request) {
    startFault();
    // The quick check's reply: the faulty form of an objection-free answer.
    reply({code::kAck});
    return;
  }
  if (exchange_.acknowledges) {
    if (trigger_ == FaultTrigger::AnswerWait) startFault();
    reply({code::kAck}, 20);
    answered_ = true;
    return;
  }
  if (exchange_.signs) {
    // The customer signs on a sound line only.
    if (!faulting_.load()) schedule(400, Action::Send, penStrokes());
    return;
  }
  if (trigger_ == FaultTrigger::AnswerWait) {
    // After the quick check has taken the silence as acceptance.
    schedule(exchange_.answerDelayMs, Action::FaultyAnswer);
    return;
  }
  if (!exchange_.answer.empty()) reply(exchange_.answer, exchange_.answerDelayMs);
  answered_ = !exchange_.answer.empty();
}

void FaultyPad::send(const Bytes& bytes) {
  if (perByte_.count() == 0) {
    pty_.write(bytes);
    return;
  }
  // With nothing left to send, the clock restarts; otherwise idle time would count as line time
  // and the new bytes would leave in one burst.
  if (pacedSent_ == paced_.size()) {
    paced_.clear();
    pacedSent_ = 0;
    pacedSince_ = Clock::now();
  }
  paced_.insert(paced_.end(), bytes.begin(), bytes.end());
  sendPaced();
}

// At 260 microseconds a byte, 1 ms after the start 3 + 1 = 4 bytes are due, the first at once. An
// unpaced pad leaves paced_ empty and returns before the division by perByte_.
void FaultyPad::sendPaced() {
  if (pacedSent_ == paced_.size() || pty_.masterFd() < 0) return;
  // Byte i is due at i times the spacing; those that fell due while the thread slept go out
  // together, so the line keeps its average rate.
  const auto due = std::min<std::size_t>(
      paced_.size(), static_cast<std::size_t>((Clock::now() - pacedSince_) / perByte_) + 1);
  if (due <= pacedSent_) return;
  const ssize_t n = ::write(pty_.masterFd(), paced_.data() + pacedSent_, due - pacedSent_);
  if (n > 0) pacedSent_ += static_cast<std::size_t>(n);
}

void FaultyPad::run() {
  PadFrameReader reader;
  while (!stopping_.load()) {
    {
      const std::lock_guard lock(mutex_);
      if (manualTrigger_.exchange(false)) startFault();
      const auto now = Clock::now();
      while (!outgoing_.empty() && outgoing_.front().due <= now) {
        // Copied and removed before acting, because startFault() clears the queue and reply() adds
        // to it and sorts it.
        const Outgoing due = outgoing_.front();
        outgoing_.erase(outgoing_.begin());
        if (due.action == Action::StartFault) {
          startFault();
        } else if (due.action == Action::FaultyAnswer) {
          answered_ = true;
          startFault();
          // The answer in the fault's form, where the fault has one.
          if (!exchange_.answer.empty()) reply(exchange_.answer);
        } else if (pty_.masterFd() >= 0) {
          send(due.bytes);
        }
      }
      sendPaced();
      streamFault();
    }
    const int fd = pty_.masterFd();
    // After a hang-up there is nothing to poll, so this sleep keeps the loop from spinning until
    // the destructor stops it.
    if (fd < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    reader.readFrom(fd, 2, [this](const Bytes& payload) {
      const std::lock_guard lock(mutex_);
      onFrame(payload);
    });
  }
}

}  // namespace orveka::test
