#include <string>
#include <vector>

#include "link/pad_link.h"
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

LinkStatus PadLink::receiveFrame(std::uint8_t* buffer, std::size_t capacity,
                                 std::uint32_t timeoutMs) {
  FrameAssembler assembler(buffer, capacity);
  if (cancelRequested()) return cancelledOnPc();
  for (;;) {
    std::uint8_t byte = 0;
    std::size_t got = 0;
    if (const int error = port_.read(&byte, 1, &got); error != 0) {
      return portFailed("receiving", error);
    }
    if (got == 0) {
      // The time-out limits the silence before each byte, not the whole frame.
      switch (port_.waitForEvent(timeoutMs)) {
        case SerialPort::Wait::Received:
          continue;
        case SerialPort::Wait::Timeout:
          report::traceEvent(waitText(timeoutMs, "no byte came"));
          return LinkStatus::Timeout;
        case SerialPort::Wait::Interrupted:
          if (cancelRequested()) return cancelledOnPc();
          report::traceEvent(waitText(timeoutMs, "interrupted"));
          return LinkStatus::Timeout;
        case SerialPort::Wait::Failed:
          report::traceEvent(waitText(timeoutMs, "the port failed"));
          return portFailed("waiting for the pad", port_.lastError());
      }
    }
    if (assembler.push(byte)) {
      if (report::tracing()) {
        report::traceReceived({buffer, assembler.stored()}, assembler.result() == LinkStatus::Ok);
      }
      return assembler.result();
    }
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
