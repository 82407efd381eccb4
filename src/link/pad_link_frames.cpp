#include <algorithm>

#include "link/pad_link.h"

namespace orveka {

void PadLink::sendFrame(const std::uint8_t* payload, std::uint16_t count) {
  // Header, payload and trailer go out as three writes, as the pad expects them.
  const auto header = frameHeader(count);
  const auto trailer = frameTrailer(payload, count);
  port_.write(header.data(), header.size());
  if (count != 0) port_.write(payload, count);
  port_.write(trailer.data(), trailer.size());
}

void PadLink::sendCode(std::uint8_t code) {
  sendFrame(&code, 1);
}

ReceivedFrame PadLink::receiveFrame(std::uint32_t timeoutMs, WakeFor wakeFor) {
  return receiveFrameBy(timeoutMs, receiveDeadline(timeoutMs), false, wakeFor);
}

ReceivedFrame PadLink::receiveFrameBy(std::uint32_t timeoutMs, Deadline deadline, bool lineBusy,
                                      WakeFor wakeFor) {
  FrameAssembler assembler(frameBuffer_.data(), frameBuffer_.size());
  for (;;) {
    while (inboxAt_ < inboxEnd_) {
      lineBusy = true;
      if (assembler.push(inbox_[inboxAt_++])) return {assembler.result(), assembler.payload()};
    }
    // A line that keeps sending without completing a frame (noise, a stated length it never
    // delivers, bytes that trickle in) is a bad frame once the receive has had its time.
    const std::uint32_t left = msUntil(deadline);
    if (left == 0) return {lineBusy ? LinkStatus::BadFrame : LinkStatus::Timeout, {}};
    const std::uint32_t waitMs = std::min(timeoutMs, left);
    // The wait ends once the frame can have come whole (or after the silence of timeoutMs);
    // what the line then holds is taken in one read, and bytes past this frame wait for the next.
    port_.setWakeThreshold(wakeFor == WakeFor::AnyFrame ? assembler.bytesStillNeeded()
                                                        : assembler.wellFormedBytesStillNeeded());
    const SerialPort::Wait waited = port_.waitForEvent(waitMs);
    if (waited == SerialPort::Wait::Timeout && waitMs < timeoutMs && lineBusy) {
      return {LinkStatus::BadFrame, {}};
    }
    if (waited != SerialPort::Wait::Received) return {};
    std::size_t got = 0;
    inboxAt_ = 0;
    inboxEnd_ = 0;
    if (port_.read(inbox_.data(), inbox_.size(), &got) == 0) inboxEnd_ = got;
  }
}

void PadLink::gatherInput(std::uint32_t ms) {
  if (inboxAt_ < inboxEnd_) return;
  if (port_.sitOut(ms) == SerialPort::Wait::Interrupted) return;
  std::size_t got = 0;
  inboxAt_ = 0;
  inboxEnd_ = 0;
  if (port_.read(inbox_.data(), inbox_.size(), &got) == 0) inboxEnd_ = got;
}

ReceivedFrame PadLink::receiveReply(std::uint32_t timeoutMs) {
  // One deadline for the reply and any pen frames before it: a stream of them ends the wait too.
  const Deadline deadline = receiveDeadline(timeoutMs);
  for (bool penFrames = false;; penFrames = true) {
    const ReceivedFrame frame = receiveFrameBy(timeoutMs, deadline, penFrames, WakeFor::AnyFrame);
    if (!frame.ok() || !isPenCode(frame.code())) return frame;
  }
}

ReceivedFrame PadLink::receiveWithNak(std::uint32_t timeoutMs) {
  constexpr int kReceives = 3;
  for (int receives = 1;; ++receives) {
    const ReceivedFrame frame = receiveReply(timeoutMs);
    if (frame.status != LinkStatus::BadFrame) return frame;
    sendCode(code::kNak);
    if (receives == kReceives) return frame;
  }
}

LinkStatus PadLink::sendObjectableRequest(std::span<const std::uint8_t> payload) {
  constexpr int kSends = 3;
  constexpr std::uint32_t kObjectionWaitMs = 100;
  for (int sends = 1;; ++sends) {
    drainInput();
    sendFrame(payload);
    const ReceivedFrame reply = receiveReply(kObjectionWaitMs);
    if (reply.status == LinkStatus::Timeout) return LinkStatus::Ok;  // silence: the pad took it
    if (reply.is(code::kEsc)) return LinkStatus::CancelledOnPad;
    if (sends == kSends) return LinkStatus::BadFrame;
  }
}

}  // namespace orveka
