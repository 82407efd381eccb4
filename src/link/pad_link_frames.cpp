#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/pad_codes.h"
#include "link/pad_link.h"
#include "report/call_events.h"
#include "report/trace.h"

namespace orveka {
namespace {

std::string waitText(std::uint32_t timeoutMs, const char* outcome) {
  return "wait " + std::to_string(timeoutMs) + " ms: " + outcome;
}

}  // namespace

LinkStatus PadLink::sendFrame(const std::uint8_t* payload, std::uint16_t count) {
  // Header, payload and trailer go out as three writes, as the pad expects them.
  const auto header = frameHeader(count);
  const auto trailer = frameTrailer(payload, count);
  int error = port_.write(header.data(), header.size());
  if (error == 0 && count != 0) error = port_.write(payload, count);
  if (error == 0) error = port_.write(trailer.data(), trailer.size());
  if (report::tracing()) {
    std::vector<std::uint8_t> frame(header.begin(), header.end());
    frame.insert(frame.end(), payload, payload + count);
    frame.insert(frame.end(), trailer.begin(), trailer.end());
    report::traceSent(frame);
  }
  return error == 0 ? LinkStatus::Ok : portFailed("sending", error);
}

LinkStatus PadLink::sendCode(std::uint8_t code) {
  return sendFrame(&code, 1);
}

ReceivedFrame PadLink::receiveFrame(std::uint32_t timeoutMs, WakeFor wakeFor) {
  return receiveFrameBy(timeoutMs, receiveDeadline(timeoutMs), false, wakeFor);
}

ReceivedFrame PadLink::receiveFrameBy(std::uint32_t timeoutMs, std::uint64_t deadlineMs,
                                      bool lineBusy, WakeFor wakeFor) {
  FrameReceive receive(frameBuffer_, timeoutMs, nowMs(), deadlineMs, lineBusy, wakeFor);
  if (cancelRequested()) return {cancelledOnPc(), {}};
  for (;;) {
    inboxAt_ += receive.take({inbox_.data() + inboxAt_, inboxEnd_ - inboxAt_}, nowMs());
    if (receive.frameEnded()) {
      const FrameAssembler& assembler = receive.assembler();
      if (report::tracing()) {
        report::traceReceived({frameBuffer_.data(), assembler.stored()},
                              assembler.result() == LinkStatus::Ok);
      }
      return {assembler.result(), assembler.payload()};
    }
    // A line that keeps sending without completing a frame (noise, a stated length it never
    // delivers, a frame too long for the buffer) is a bad frame once the receive has had its time.
    const std::optional<FrameReceive::Wait> wait = receive.nextWait(nowMs());
    if (!wait) return {receive.result(), {}};
    // The wait ends once the frame can have come whole, or at its time-out with what came by
    // then; bytes past this frame wait for the next receive.
    port_.setWakeThreshold(wait->wakeThreshold);
    switch (port_.waitForEvent(wait->ms)) {
      case SerialPort::Wait::Received:
        break;
      case SerialPort::Wait::Timeout:
        receive.waitTimedOut(wait->ms, nowMs());
        report::traceEvent(receive.cutByBound()
                               ? waitText(wait->ms, "the frame did not end within its time")
                               : waitText(timeoutMs, "no byte came"));
        return {receive.result(), {}};
      case SerialPort::Wait::Interrupted:
        if (cancelRequested()) return {cancelledOnPc(), {}};
        report::traceEvent(waitText(wait->ms, "interrupted"));
        return {};
      case SerialPort::Wait::Failed:
        return {portFailed("waiting for the pad", port_.lastError()), {}};
    }
    std::size_t got = 0;
    inboxAt_ = 0;
    inboxEnd_ = 0;
    if (const int error = port_.read(inbox_.data(), inbox_.size(), &got); error != 0) {
      return {portFailed("receiving", error), {}};
    }
    inboxEnd_ = got;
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

void PadLink::awaitInput(std::uint32_t ms) {
  if (inboxAt_ < inboxEnd_ || cancelRequested()) return;
  port_.setWakeThreshold(1);
  port_.waitForEvent(ms);
}

ReceivedFrame PadLink::receiveReply(std::uint32_t timeoutMs) {
  // One deadline for the reply and any pen frames before it: a stream of them ends the wait too.
  const std::uint64_t deadlineMs = receiveDeadline(timeoutMs);
  for (bool penFrames = false;; penFrames = true) {
    const ReceivedFrame frame = receiveFrameBy(timeoutMs, deadlineMs, penFrames, WakeFor::AnyFrame);
    if (!frame.ok() || !isPenCode(frame.code())) return frame;
  }
}

ReceivedFrame PadLink::receiveWithNak(std::uint32_t timeoutMs) {
  constexpr int kReceives = 3;
  for (int receives = 1;; ++receives) {
    const ReceivedFrame frame = receiveReply(timeoutMs);
    if (frame.status != LinkStatus::BadFrame) return frame;
    if (const LinkStatus sent = sendCode(code::kNak); sent != LinkStatus::Ok) return {sent, {}};
    if (receives == kReceives) return frame;
  }
}

LinkStatus PadLink::sendObjectableRequest(std::span<const std::uint8_t> payload) {
  constexpr int kSends = 3;
  constexpr std::uint32_t kObjectionWaitMs = 100;
  std::string replies;
  for (int sends = 1;; ++sends) {
    drainInput();
    if (const LinkStatus sent = sendFrame(payload); sent != LinkStatus::Ok) return sent;
    const ReceivedFrame reply = receiveReply(kObjectionWaitMs);
    if (reply.status == LinkStatus::Timeout) {  // silence: the pad took it
      report::traceEvent(report::kRequestTakenEvent);
      report::requestTaken();
      return LinkStatus::Ok;
    }
    // A failed port or a cancel on the PC is no silence: the pad did not take anything.
    if (endsTheCall(reply.status)) return reply.status;
    if (reply.is(code::kEsc)) {
      noteRequestFailure(payload[0], "cancelled on the pad (ESC)");
      return LinkStatus::CancelledOnPad;
    }
    replies += (replies.empty() ? "" : ", ") + replyText(reply);
    if (sends == kSends) {
      noteRequestFailure(payload[0], "not taken (" + triesText(sends, replies) + ")");
      return LinkStatus::BadFrame;
    }
  }
}

}  // namespace orveka
