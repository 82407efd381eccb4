#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "link/frame_codec.h"
#include "link/frame_receive.h"
#include "link/link_status.h"
#include "link/pad_port.h"
#include "link/serial_port.h"

namespace orveka {

// One frame as the link received it. Its payload (code first) lies in the link's buffer.
struct ReceivedFrame {
  LinkStatus status = LinkStatus::Timeout;
  std::span<const std::uint8_t> payload;

  bool ok() const { return status == LinkStatus::Ok; }
  // The reply code (the pen code of a pen frame); 0 when nothing usable arrived.
  std::uint8_t code() const { return payload.empty() ? 0 : payload[0]; }
  // An intact frame with this code.
  bool is(std::uint8_t replyCode) const { return ok() && code() == replyCode; }
};

// The serial connection to the pad: opened on the caller's port for one exported call, closed on
// every way out. Used by one thread at a time (the controller, or the reader it starts and stops).
class PadLink {
 public:
  static constexpr std::size_t kFrameBufferSize = 2048;
  // Bytes read from the port at a time; a gather that fills it left more on the port.
  static constexpr std::size_t kInboxSize = 256;

  PadLink() = default;
  ~PadLink();
  PadLink(const PadLink&) = delete;
  PadLink& operator=(const PadLink&) = delete;

  // Opens the port's device at 9600, 19200 or (any other value) 38400, 8N1, no handshaking;
  // the port's model decides the device check's pause.
  LinkStatus open(const PadPort& port, std::uint32_t baud);
  LinkStatus close();
  bool isOpen() const { return port_.isOpen(); }

  // Discards bytes left from an earlier exchange: waits at most 100 ms for input, then reads
  // until the line is empty.
  void drainInput();
  // code::kDeviceCheck "99", answered by ACK; at most three attempts. Not begun when the call
  // is cancelled (CancelledOnPc).
  LinkStatus deviceCheck();
  // The device check that brings the pad back to idle after an exchange: sent also when the call
  // is cancelled (a pad showing a request must not keep showing it), whose waits then end at
  // once. Its outcome decides nothing: the call's failure note stays as it was.
  void closingCheck();

  // Ok once the port has taken the frame; PortFailed (and the failure noted) when it failed;
  // CancelledOnPc, and nothing sent, when the call is cancelled: no request reaches the pad after
  // a cancel. The link's own codes (EOT, NAK, the device check) go out regardless.
  LinkStatus sendFrame(const std::uint8_t* payload, std::uint16_t count);
  LinkStatus sendFrame(std::span<const std::uint8_t> payload) {
    return sendFrame(payload.data(), static_cast<std::uint16_t>(payload.size()));
  }
  LinkStatus sendCode(std::uint8_t code);
  // How long a receive may sleep between reads: until any frame could be whole, or only until a
  // well-formed one could be. The second wakes once per pen frame instead of twice; a malformed
  // short frame then waits out the time-out, so it is for readers that treat such a frame as
  // they treat silence.
  using WakeFor = FrameReceive::WakeFor;
  // One frame into the link's buffer; Ok, Timeout (silence longer than timeoutMs before a byte,
  // or the wait was interrupted) or BadFrame; PortFailed at once when the port failed, and
  // CancelledOnPc when the call is cancelled (both noted). The payload stays valid until the next
  // receive or drain. The time-out is a wait for the next byte: a frame whose bytes keep coming is
  // taken however slowly they come. Bounded as a whole: it ends within timeoutMs plus
  // receiveLineTimeMs(), or, for a frame that fits the buffer and is still coming, within
  // timeoutMs of its last byte (BadFrame when the line was sending all along without completing
  // a frame).
  ReceivedFrame receiveFrame(std::uint32_t timeoutMs, WakeFor wakeFor = WakeFor::AnyFrame);
  // Sits out `ms` without watching the line, then takes what came meanwhile, so that a reader
  // of frames that stream in (pen points) wakes once per gather rather than once per frame or
  // byte. At once when a whole frame already waits or the wait is interrupted; the start of a
  // frame that waits is kept, and the gather brings its rest. Nothing is lost: bytes the inbox
  // cannot take stay with the port for the next receive.
  void gatherInput(std::uint32_t ms);
  // Waits at most `ms` for the first byte of the next frame without taking it, at once when
  // bytes already wait, so that a reader idle for a long time wakes once per `ms` rather than once
  // per receive time-out. False when the wait saw nothing: a receive then has nothing to take. A
  // cancel, an interrupt or a failed port (true) is left to the next receive to report.
  bool awaitInput(std::uint32_t ms);
  // What a reader of gathered frames needs to reckon when a frame came: whether a whole frame
  // waits in the inbox (the next receive takes it without a wait), how many bytes the inbox
  // holds that no receive took yet, and the line's speed in bits a second.
  bool frameWaiting() const { return frameInInbox(); }
  std::size_t bytesWaiting() const { return inboxEnd_ - inboxAt_; }
  std::uint32_t baud() const { return speed_; }
  // Waits `ms` without watching the line; false when the wait was interrupted.
  bool sitOut(std::uint32_t ms) { return port_.sitOut(ms) != SerialPort::Wait::Interrupted; }
  // receiveFrame, skipping pen frames, within the same bound for all of them; with `penEnds`, a
  // pen frame ends the wait as a reply would.
  ReceivedFrame receiveReply(std::uint32_t timeoutMs, bool penEnds = false);
  // receiveReply, answering a bad frame with NAK and receiving again: three receives in all. A
  // time-out, a failed port or a cancel ends the wait at once; after the third bad frame the
  // answer is BadFrame.
  ReceivedFrame receiveWithNak(std::uint32_t timeoutMs);

  // What a pen frame during a request's objection wait is: left from an earlier exchange, or
  // the first point of the customer's signature, which shows the request (the sign start) was
  // taken and is kept for the next receive.
  enum class PenFrames { Stray, TakeTheRequest };
  // A request the pad does not acknowledge but only objects to: silence for 100 ms means it was
  // taken (Ok); ESC: CancelledOnPad; any other reply or a bad frame sends it again, at most
  // three sends, then BadFrame. A failed port (PortFailed) or orveka_cancel (CancelledOnPc) is
  // no silence: it ends the request at once. Failures are noted with the request's name.
  LinkStatus sendObjectableRequest(std::span<const std::uint8_t> payload,
                                   PenFrames penFrames = PenFrames::Stray);

  // How a receive ended, for a failure note: "no answer", "bad frame", "NAK", "reply 0x41".
  static std::string replyText(const ReceivedFrame& frame);
  // "3 tries: NAK, NAK, NAK" from the count and the replies of each.
  static std::string triesText(int count, const std::string& replies);
  // Notes "the pad's <request's name> (0x..) was <what>" as the call's failure.
  static void noteRequestFailure(std::uint8_t command, const std::string& what,
                                 report::Reason reason = report::Reason::PadRefused);

  // Ends a receive under way on another thread at once (it reports Timeout); every later wait
  // does the same until clearInterrupt. This is how a reader is stopped without sitting out its
  // receive time-out.
  void interruptWaits() { port_.interrupt(); }
  void clearInterrupt() { port_.clearInterrupt(); }

  // The call under way is cancelled (callCancel): every wait of the link ends at once with
  // CancelledOnPc, the failure noted by the wait it ends.
  static bool cancelRequested();
  // The protocol's fixed pauses, cut short by a cancel; false when cancelled.
  bool pause(std::uint32_t ms);

  // The model of the port the link was last opened on.
  const PadModelFacts& model() const { return *model_; }

  // What a receive may take beyond its time-out: the line time of the longest frame the buffer
  // holds, at the speed the link was opened with (535 ms at 38400, 2139 ms at 9600).
  std::uint32_t receiveLineTimeMs() const;
  // The whole milliseconds `bytes` bytes take on the line at the link's speed (rounded down).
  std::uint32_t lineTimeMs(std::size_t bytes) const {
    return static_cast<std::uint32_t>(bytes * 10 * 1000 / speed_);
  }

 private:
  // The inbox holds the end of a frame (whole or not), so a receive needs no wait.
  bool frameInInbox() const;
  // Milliseconds of the monotonic clock.
  static std::uint64_t nowMs();
  std::uint64_t receiveDeadline(std::uint32_t timeoutMs) const;
  // receiveFrame within `deadlineMs`; `lineBusy` when the line was already sending (pen frames).
  ReceivedFrame receiveFrameBy(std::uint32_t timeoutMs, std::uint64_t deadlineMs, bool lineBusy,
                               WakeFor wakeFor);
  // The port failed under an exchange: the failure is noted, naming the port.
  LinkStatus portFailed(const char* doing, int error);
  // A wait that orveka_cancel ended (noted).
  LinkStatus cancelledOnPc();
  // The frame on the line, whatever the call's state.
  LinkStatus writeFrame(const std::uint8_t* payload, std::uint16_t count);
  LinkStatus checkDevice();

  const PadModelFacts* model_ = &padModelFacts({});
  SerialPort port_;
  std::uint32_t speed_ = 38400;
  std::string portLabel_;  // the open port as messages name it
  std::array<std::uint8_t, kFrameBufferSize> frameBuffer_{};
  // Bytes read from the port but not yet assembled: [inboxAt_, inboxEnd_).
  std::array<std::uint8_t, kInboxSize> inbox_{};
  std::size_t inboxAt_ = 0;
  std::size_t inboxEnd_ = 0;
  // A frame received and kept for the next receive (its payload still in frameBuffer_).
  std::optional<ReceivedFrame> held_;
};

}  // namespace orveka
