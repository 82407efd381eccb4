/*
 * Opens and closes the serial line to the pad, runs the device check on it and words the failures.
 * open sets up the port before it attaches the link to callCancel, and close detaches before it
 * closes the port, so a cancel reaches the link only between those two points. A pause looks at
 * the cancel mark as well as the port's wake-up, since the wake-up alone does not say who sent it.
 * Failures are noted close to where they are found and travel up as a LinkStatus.
 */
#include "link/pad_link.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "base/pad_codes.h"
#include "base/secure_wipe.h"
#include "link/call_cancel.h"
#include "link/pad_model.h"
#include "report/call_events.h"
#include "report/failure_note.h"
#include "report/frame_text.h"
#include "report/trace.h"

namespace orveka {

// The status is judged first, because only an Ok frame has a code to read.
std::string PadLink::replyText(const ReceivedFrame& frame) {
  switch (frame.status) {
    case LinkStatus::Timeout:
      return "no answer";
    case LinkStatus::BadFrame:
      return "bad frame";
    case LinkStatus::Ok:
      break;
    default:
      return "failed";
  }
  switch (frame.code()) {
    case code::kNak:
      return "NAK";
    case code::kAck:
      return "ACK";
    case code::kEsc:
      return "ESC";
    case code::kEot:
      return "EOT";
    default:
      break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "reply 0x%02X", frame.code());
  return text;
}

void PadLink::noteRequestFailure(std::uint8_t command, const std::string& what,
                                 report::Reason reason) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", command);
  report::noteFailure(
      reason, std::string("the pad's ") + report::codeName(command) + " (" + hex + ") was " + what);
}

// A count of 1 with "NAK" gives "1 try: NAK"; 2 with "NAK, bad frame" gives "2 tries: NAK, bad
// frame".
std::string PadLink::triesText(int count, const std::string& replies) {
  return std::to_string(count) + (count == 1 ? " try: " : " tries: ") + replies;
}

PadLink::~PadLink() {
  close();
}

bool PadLink::cancelRequested() {
  return callCancel::requested();
}

// True only when the time has passed and the call is not marked; false tells the caller to end as
// cancelled.
bool PadLink::pause(std::uint32_t ms) {
  if (cancelRequested()) return false;
  // The port's wake-up is what a cancel can reach from a signal handler; a reader's stop wakes it
  // too, but is no cancel: the rest of the pause is then slept.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  if (port_.sitOut(ms) == SerialPort::Wait::Interrupted && !cancelRequested()) {
    // If 200 ms were asked for and the wake-up came after 50, this sleeps the other 150. A cancel
    // during this sleep does not shorten it; the return below sees the mark.
    std::this_thread::sleep_until(end);
  }
  return !cancelRequested();
}

LinkStatus PadLink::open(const PadPort& port, std::uint32_t baud) {
  // A link that is open already keeps its port, model and label.
  if (isOpen()) return LinkStatus::AlreadyOpen;
  model_ = port.model;
  const unsigned number = port.number;
  if (!port.device) {
    report::noteFailure(
        report::Reason::PortNotFound,
        number >= kFirstPort && number <= kLastPort
            ? "COM" + std::to_string(number) + ": its setting names no device"
            : "port " + std::to_string(number) + " is no COM port number (1 to 255)");
    return LinkStatus::PortFailed;
  }
  portLabel_ = port.label;
  // The open itself cannot be cut short (a COM port's may take milliseconds): a cancel is seen
  // before it and once it returns.
  if (cancelRequested()) return cancelledOnPc();
  if (const int error = port_.open(*port.device); error != 0) {
    report::noteFailure(portErrorReason(error),
                        portLabel_ + ": cannot open: " + portErrorText(error));
    return LinkStatus::PortFailed;
  }
  // Any other rate, 0 included, becomes 38400: a caller's 115200 opens the line at 38400. speed_
  // keeps the rate in use, which the receive deadlines are computed from.
  const std::uint32_t speed = baud == 9600 || baud == 19200 ? baud : 38400;
  speed_ = speed;
  int error = port_.setup(speed);
  // The first step that fails skips the rest, so error still holds its code for the note below.
  if (error == 0) error = port_.setHandshakingOff();
  if (error == 0) error = port_.setEventMaskReceive();
  if (error == 0) error = port_.setNonBlockingReads();
  if (error != 0) {
    port_.close();
    report::noteFailure(report::Reason::PortFailed,
                        portLabel_ + ": cannot set up the line: " + portErrorText(error));
    return LinkStatus::PortFailed;
  }
  // Cleared before attach: from there on a wake-up may be a cancel's, and clearing it would throw
  // it away.
  port_.clearInterrupt();
  callCancel::attach(*this);
  // A cancel that came during the open found no link to wake: the mark says it.
  if (cancelRequested()) {
    close();
    return cancelledOnPc();
  }
  return LinkStatus::Ok;
}

LinkStatus PadLink::close() {
  // Detaching comes first because it waits for a cancel that is still using this link; after it
  // none can reach the port being closed.
  callCancel::detach(*this);
  port_.close();
  // Equal indexes mean an empty inbox, so the next receive cannot take up bytes of the earlier
  // call.
  inboxAt_ = 0;
  inboxEnd_ = 0;
  held_.reset();
  // What the pad sent (a PIN field, card data) stays nowhere once the call is over.
  secureWipe(frameBuffer_.data(), frameBuffer_.size());
  secureWipe(inbox_.data(), inbox_.size());
  return LinkStatus::Ok;
}

LinkStatus PadLink::portFailed(const char* doing, int error) {
  const std::string text =
      portLabel_ + ": the line failed while " + doing + ": " + portErrorText(error);
  report::noteFailure(report::Reason::LineLost, text);
  report::traceEvent(text);
  return LinkStatus::PortFailed;
}

LinkStatus PadLink::cancelledOnPc() {
  report::noteFailure(report::Reason::CancelledByCaller, "cancelled on the PC (orveka_cancel)");
  report::traceEvent("cancelled on the PC");
  return LinkStatus::CancelledOnPc;
}

void PadLink::drainInput() {
  inboxAt_ = 0;
  inboxEnd_ = 0;
  held_.reset();
  if (cancelRequested()) return;
  // One byte ends the wait, so the 100 ms are spent in full only on a silent line.
  port_.setWakeThreshold(1);
  port_.waitForEvent(100);
  // A line that never stops sending is drained for as long as one full frame takes, not forever.
  const std::uint64_t deadlineMs = receiveDeadline(0);
  std::size_t got = 0;
  // A read that fills the buffer may have left more behind, so the loop goes on; a shorter one
  // ends it. A port error also ends it, without a note from here.
  do {
    if (port_.read(frameBuffer_.data(), frameBuffer_.size(), &got) != 0) break;
  } while (got == frameBuffer_.size() && nowMs() < deadlineMs);
}

std::uint32_t PadLink::receiveLineTimeMs() const {
  // Ten bits a byte: the frame buffer's worth of payload and the five framing bytes.
  constexpr std::uint64_t kBits = (kFrameBufferSize + 5) * 10;
  // Rounded up, so the allowance is never shorter than the frame: 10000 bits at 9600 baud take
  // 1041.7 ms and count as 1042.
  return static_cast<std::uint32_t>((kBits * 1000 + speed_ - 1) / speed_);
}

std::uint64_t PadLink::nowMs() {
  // The steady clock does not follow changes to the system time, so a deadline cannot jump.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::uint64_t PadLink::receiveDeadline(std::uint32_t timeoutMs) const {
  return nowMs() + timeoutMs + receiveLineTimeMs();
}

LinkStatus PadLink::deviceCheck() {
  if (cancelRequested()) return cancelledOnPc();
  return checkDevice();
}

// Goes to checkDevice without deviceCheck's first look at the mark, so a cancelled call still gets
// this far. The result is dropped: the check is there to bring the pad back to idle, and the
// call's own outcome stands.
void PadLink::closingCheck() {
  const report::FailureNoteKept kept;
  checkDevice();
}

// ACK passes, ESC ends the check as cancelled on the pad, and a NAK or bad frame is tried again,
// three attempts in all. Silence is not retried.
LinkStatus PadLink::checkDevice() {
  // Must precede the use of model_, which open sets.
  if (!isOpen()) return LinkStatus::NotOpen;
  constexpr int kAttempts = 3;
  static constexpr std::uint8_t kPayload[] = {code::kDeviceCheck, '9', '9'};
  const bool pausesFirst = model_->pausesBeforeCheckReply;
  std::string replies;
  for (int attempt = 1;; ++attempt) {
    // Emptied before each attempt, so that a late reply to the last one is not taken for the
    // answer to this one.
    drainInput();
    if (const LinkStatus sent = writeFrame(kPayload, sizeof kPayload); sent != LinkStatus::Ok) {
      return sent;
    }
    if (pausesFirst && !pause(200)) return cancelledOnPc();
    const ReceivedFrame reply = receiveReply(1000);
    // Only the note is made here; the test below returns the time-out. A NAK followed by silence
    // reads "2 tries: NAK, then no answer within 1 s".
    if (reply.status == LinkStatus::Timeout) {
      report::noteFailure(report::Reason::NoPad,
                          portLabel_ + ": the pad did not answer the device check (" +
                              triesText(attempt, (replies.empty() ? "" : replies + ", then ") +
                                                     "no answer within 1 s") +
                              ")");
    }
    if (reply.status != LinkStatus::Ok && reply.status != LinkStatus::BadFrame) {
      return reply.status;
    }
    if (reply.ok()) {
      if (reply.code() == code::kEsc) {
        report::noteFailure(report::Reason::CancelledOnPad,
                            portLabel_ + ": the device check was cancelled on the pad (ESC)");
        return LinkStatus::CancelledOnPad;
      }
      if (reply.code() == code::kAck) {
        report::padReady();
        return LinkStatus::Ok;
      }
    }
    replies += (replies.empty() ? "" : ", ") + replyText(reply);
    // A bad frame or a NAK: try again while attempts are left. Another reply ends the check.
    if ((reply.ok() && reply.code() != code::kNak) || attempt == kAttempts) {
      report::noteFailure(report::Reason::PadRefused,
                          portLabel_ + ": the pad did not pass the device check (" +
                              triesText(attempt, replies) + ")");
      return LinkStatus::BadFrame;
    }
  }
}

}  // namespace orveka
