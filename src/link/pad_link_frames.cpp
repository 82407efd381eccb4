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

LinkStatus PadLink::receiveFrame(std::uint8_t* buffer, std::size_t capacity,
                                 std::uint32_t timeoutMs) {
  FrameAssembler assembler(buffer, capacity);
  for (;;) {
    std::uint8_t byte = 0;
    std::size_t got = 0;
    if (port_.read(&byte, 1, &got) != 0 || got == 0) {
      // The time-out limits the silence before each byte, not the whole frame.
      if (port_.waitForEvent(timeoutMs) != SerialPort::Wait::Received) return LinkStatus::Timeout;
      continue;
    }
    if (assembler.push(byte)) return assembler.result();
  }
}

LinkStatus PadLink::receiveReply(std::uint8_t* buffer, std::size_t capacity,
                                 std::uint32_t timeoutMs) {
  for (;;) {
    const LinkStatus status = receiveFrame(buffer, capacity, timeoutMs);
    if (status != LinkStatus::Ok || !isPenCode(buffer[1])) return status;
  }
}

}  // namespace orveka
