#include <algorithm>
#include <optional>
#include <string>
#include <utility>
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
  if (cancelRequested()) return cancelledOnPc();
  return writeFrame(payload, count);
}

LinkStatus PadLink::writeFrame(const std::uint8_t* payload, std::uint16_t count) {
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
  return writeFrame(&code, 1);
}

ReceivedFrame PadLink::receiveFrame(std::uint32_t timeoutMs, WakeFor wakeFor) {
  return receiveFrameBy(timeoutMs, receiveDeadline(timeoutMs), false, wakeFor);
}

ReceivedFrame PadLink::receiveFrameBy(std::uint32_t timeoutMs, std::uint64_t deadlineMs,
                                      bool lineBusy, WakeFor wakeFor) {
  FrameReceive receive(frameBuffer_, timeoutMs, nowMs(), deadlineMs, lineBusy, wakeFor);
  if (cancelRequested()) return {cancelledOnPc(), {}};
  if (held_.has_value()) return *std::exchange(held_, std::nullopt);
  // The last read emptied the port: the bytes still to come are on the wire.
  bool portEmptied = false;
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
    // Bytes on the wire come no faster than the line carries them, and a terminal wakes its
    // waiter for each byte a cable brings: the part of the wait in which the rest of the frame
    // cannot have come is sat out without watching the line (a slice at a time, so that a line
    // that hangs up mid-frame is seen soon), and what came meanwhile is taken.
    constexpr std::uint32_t kLongestSitMs = 50;
    const std::uint32_t sat =
        portEmptied ? std::min({wait->ms, lineTimeMs(wait->wakeThreshold - 1), kLongestSitMs}) : 0;
    SerialPort::Wait waited = SerialPort::Wait::Timeout;
    if (sat != 0) {
      waited = port_.sitOut(sat);
      if (waited != SerialPort::Wait::Interrupted) waited = port_.waitForEvent(0);
    }
    if (waited == SerialPort::Wait::Timeout) {
      // The wait ends once the frame can have come whole, or at its time-out with what came by
      // then; bytes past this frame wait for the next receive.
      port_.setWakeThreshold(wait->wakeThreshold);
      waited = port_.waitForEvent(wait->ms - sat);
    }
    switch (waited) {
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
    portEmptied = got < inbox_.size();
  }
}

bool PadLink::frameInInbox() const {
  if (held_.has_value()) return true;
  // An assembler without a buffer only follows the frame's structure to its end.
  FrameAssembler probe(nullptr, 0);
  return std::any_of(inbox_.begin() + static_cast<std::ptrdiff_t>(inboxAt_),
                     inbox_.begin() + static_cast<std::ptrdiff_t>(inboxEnd_),
                     [&probe](std::uint8_t byte) { return probe.push(byte); });
}

void PadLink::gatherInput(std::uint32_t ms) {
  if (frameInInbox() || cancelRequested()) return;
  // The start of a frame stays at the front of the inbox, and its rest is read behind it: the
  // gather, not a wait on the line, brings what it lacks.
  std::copy(inbox_.begin() + static_cast<std::ptrdiff_t>(inboxAt_),
            inbox_.begin() + static_cast<std::ptrdiff_t>(inboxEnd_), inbox_.begin());
  inboxEnd_ -= inboxAt_;
  inboxAt_ = 0;
  if (port_.sitOut(ms) == SerialPort::Wait::Interrupted) return;
  std::size_t got = 0;
  if (port_.read(inbox_.data() + inboxEnd_, inbox_.size() - inboxEnd_, &got) == 0) {
    inboxEnd_ += got;
  }
}

bool PadLink::awaitInput(std::uint32_t ms) {
  if (held_.has_value() || inboxAt_ < inboxEnd_ || cancelRequested()) return true;
  port_.setWakeThreshold(1);
  return port_.waitForEvent(ms) != SerialPort::Wait::Timeout;
}

ReceivedFrame PadLink::receiveReply(std::uint32_t timeoutMs, bool penEnds) {
  // One deadline for the reply and any pen frames before it: a stream of them ends the wait too.
  const std::uint64_t deadlineMs = receiveDeadline(timeoutMs);
  for (bool penFrames = false;; penFrames = true) {
    const ReceivedFrame frame = receiveFrameBy(timeoutMs, deadlineMs, penFrames, WakeFor::AnyFrame);
    if (!frame.ok() || !isPenCode(frame.code()) || penEnds) return frame;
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

LinkStatus PadLink::sendObjectableRequest(std::span<const std::uint8_t> payload,
                                          PenFrames penFrames) {
  constexpr int kSends = 3;
  constexpr std::uint32_t kObjectionWaitMs = 100;
  std::string replies;
  for (int sends = 1;; ++sends) {
    drainInput();
    if (const LinkStatus sent = sendFrame(payload); sent != LinkStatus::Ok) return sent;
    const bool penTakes = penFrames == PenFrames::TakeTheRequest;
    const ReceivedFrame reply = receiveReply(kObjectionWaitMs, penTakes);
    // Silence, or the customer's first point: the pad took it. The point is the signature's;
    // the objection's wait ends with it rather than swallowing the strokes that follow.
    const bool penPoint = penTakes && reply.ok() && isPenCode(reply.code());
    if (reply.status == LinkStatus::Timeout || penPoint) {
      if (penPoint) held_ = reply;
      report::traceEvent(report::kRequestTakenEvent);
      report::requestTaken();
      return LinkStatus::Ok;
    }
    // A failed port or a cancel on the PC is no silence: the pad did not take anything.
    if (endsTheCall(reply.status)) return reply.status;
    if (reply.is(code::kEsc)) {
      noteRequestFailure(payload[0], "cancelled on the pad (ESC)", report::Reason::CancelledOnPad);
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
