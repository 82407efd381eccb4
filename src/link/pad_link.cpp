#include "link/pad_link.h"

#include <chrono>
#include <thread>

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
  return LinkStatus::Ok;
}

void PadLink::drainInput() {
  port_.waitForEvent(100);
  std::size_t got = 0;
  do {
    if (port_.read(frameBuffer_.data(), frameBuffer_.size(), &got) != 0) break;
  } while (got == frameBuffer_.size());
}

LinkStatus PadLink::deviceCheck() {
  if (!isOpen()) return LinkStatus::NotOpen;
  retryCounter = 2;
  static constexpr std::uint8_t kPayload[] = {0xA0, '9', '9'};
  for (;;) {
    drainInput();
    sendFrame(kPayload, sizeof kPayload);
    if (!settings_.checkedModelIs("PDX-5000")) pauseMs(200);
    const LinkStatus status = receiveReply(frameBuffer_.data(), frameBuffer_.size(), 1000);
    if (status != LinkStatus::Ok && status != LinkStatus::BadFrame) return status;
    if (status == LinkStatus::Ok) {
      const std::uint8_t reply = replyCode(frameBuffer_.data());
      if (reply == code::kEsc) return LinkStatus::CancelledOnPad;
      if (reply != code::kNak) return reply == code::kAck ? LinkStatus::Ok : LinkStatus::BadFrame;
    }
    // A bad frame or a NAK: try again while attempts are left.
    if (retryCounter == 0) return LinkStatus::BadFrame;
    --retryCounter;
  }
}

}  // namespace orveka
