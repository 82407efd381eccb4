#include "link/pad_link.h"

#include <chrono>
#include <thread>

#include "link/pad_model.h"
#include "settings/secure_wipe.h"
#include "settings/settings_store.h"

namespace orveka {

void pauseMs(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LinkStatus PadLink::open(std::uint32_t port, std::uint32_t baud) {
  if (isOpen()) return LinkStatus::AlreadyOpen;
  const auto device = portDeviceName(settings_, port);
  if (!device || port_.open(*device) != 0) return LinkStatus::PortFailed;
  const std::uint32_t speed = baud == 9600 || baud == 19200 ? baud : 38400;
  speed_ = speed;
  if (port_.setup(speed) != 0 || port_.setHandshakingOff() != 0 ||
      port_.setEventMaskReceive() != 0 || port_.setNonBlockingReads() != 0) {
    port_.close();
    return LinkStatus::PortFailed;
  }
  port_.clearInterrupt();
  return LinkStatus::Ok;
}

LinkStatus PadLink::close() {
  port_.close();
  inboxAt_ = 0;
  inboxEnd_ = 0;
  // What the pad sent (a PIN field, card data) stays nowhere once the call is over.
  secureWipe(frameBuffer_.data(), frameBuffer_.size());
  secureWipe(inbox_.data(), inbox_.size());
  return LinkStatus::Ok;
}

void PadLink::drainInput() {
  inboxAt_ = 0;
  inboxEnd_ = 0;
  port_.setWakeThreshold(1);
  port_.waitForEvent(100);
  // A line that never stops sending is drained for as long as one full frame takes, not forever.
  const Deadline deadline = receiveDeadline(0);
  std::size_t got = 0;
  do {
    if (port_.read(frameBuffer_.data(), frameBuffer_.size(), &got) != 0) break;
  } while (got == frameBuffer_.size() && msUntil(deadline) != 0);
}

std::uint32_t PadLink::receiveLineTimeMs() const {
  // Ten bits a byte: the frame buffer's worth of payload and the five framing bytes.
  constexpr std::uint64_t kBits = (kFrameBufferSize + 5) * 10;
  return static_cast<std::uint32_t>((kBits * 1000 + speed_ - 1) / speed_);
}

PadLink::Deadline PadLink::receiveDeadline(std::uint32_t timeoutMs) const {
  return std::chrono::steady_clock::now() +
         std::chrono::milliseconds(std::uint64_t{timeoutMs} + receiveLineTimeMs());
}

std::uint32_t PadLink::msUntil(Deadline deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<std::uint32_t>(left.count()) : 0;
}

LinkStatus PadLink::deviceCheck() {
  if (!isOpen()) return LinkStatus::NotOpen;
  constexpr int kAttempts = 3;
  static constexpr std::uint8_t kPayload[] = {0xA0, '9', '9'};
  const bool pausesFirst = padModelFacts(settings_.checkedModel()).pausesBeforeCheckReply;
  for (int attempt = 1;; ++attempt) {
    drainInput();
    sendFrame(kPayload, sizeof kPayload);
    if (pausesFirst) pauseMs(200);
    const ReceivedFrame reply = receiveReply(1000);
    if (reply.status != LinkStatus::Ok && reply.status != LinkStatus::BadFrame) {
      return reply.status;
    }
    if (reply.ok()) {
      if (reply.code() == code::kEsc) return LinkStatus::CancelledOnPad;
      if (reply.code() != code::kNak) {
        return reply.code() == code::kAck ? LinkStatus::Ok : LinkStatus::BadFrame;
      }
    }
    // A bad frame or a NAK: try again while attempts are left.
    if (attempt == kAttempts) return LinkStatus::BadFrame;
  }
}

}  // namespace orveka
