#include "sign/sign_requests.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "base/key_value.h"
#include "base/pad_codes.h"
#include "link/display_line.h"
#include "link/pad_model.h"
#include "link/wait_limit.h"

namespace orveka {
namespace {

constexpr std::uint32_t kSignDataWaitMs = 20000;

const PadModelFacts& modelOf(const PadLink& link) {
  return link.model();
}

}  // namespace

LinkStatus requestSignStart(PadLink& link, const KeyValue& signKey, const char* line1,
                            const char* line2, const char* line3, const char* line4) {
  std::array<std::uint8_t, 86> payload{};
  payload[0] = modelOf(link).signStartCode;
  payload[1] = '0';
  payload[2] = '0';
  std::memcpy(&payload[3], signKey.text(), KeyValue::kDigits);
  const char* lines[] = {line1, line2, line3, line4};
  std::uint8_t* field = &payload[19];
  for (int i = 0; i < 4; ++i) {
    if (i != 0) *field++ = code::kFieldSeparator;
    putDisplayLine(field, lines[i]);
    field += kDisplayLineSize;
  }
  // A customer quick with the pen (or a caller held up after the write) has points on the line
  // before the objection's wait ends: they begin the signature.
  return link.sendObjectableRequest(payload, PadLink::PenFrames::TakeTheRequest);
}

LinkStatus requestSignData(PadLink& link, std::uint8_t* serialOut, std::uint16_t* lengthOut,
                           std::uint8_t* signDataOut, std::uint8_t* trailerOut) {
  if (!link.isOpen()) return LinkStatus::NotOpen;
  constexpr int kRequests = 3;
  const bool pausesFirst = modelOf(link).pausesBeforeSignData;
  // The pad waits for the customer to finish here: the wait limit bounds all the requests.
  const std::uint32_t limitMs = waitLimit::ms();
  const auto limitDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  ReceivedFrame reply;
  for (int requests = 1;; ++requests) {
    // A cancelled call asks the pad for nothing more.
    if (link.cancelRequested()) return LinkStatus::CancelledOnPc;
    link.drainInput();
    link.sendCode(code::kSignDataRequest);
    // A pause cut short by orveka_cancel leaves the receive below to report it.
    if (pausesFirst) link.pause(300);
    std::uint32_t waitMs = kSignDataWaitMs;
    if (limitMs != 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(limitDue - std::chrono::steady_clock::now());
      waitMs = static_cast<std::uint32_t>(std::clamp<long long>(left.count(), 0, waitMs));
    }
    reply = link.receiveReply(waitMs);
    LinkStatus status = reply.status;
    if (limitMs != 0 && status == LinkStatus::Timeout &&
        std::chrono::steady_clock::now() >= limitDue) {
      waitLimit::noteRanOut(limitMs);
      link.sendCode(code::kEot);
      return LinkStatus::CancelledOnPc;
    }
    if (reply.ok()) {
      if (reply.code() == code::kEsc) return LinkStatus::CancelledOnPad;
      if (reply.code() != code::kNak) break;
      status = LinkStatus::BadFrame;
    }
    if (status != LinkStatus::BadFrame || requests == kRequests) {
      link.sendCode(code::kEot);
      return status;
    }
  }
  const std::optional<SignDataAnswer> answer = parseSignDataAnswer(reply.payload);
  if (!answer.has_value()) {
    link.sendCode(code::kEot);
    return LinkStatus::BadFrame;
  }
  std::copy(answer->serial.begin(), answer->serial.end(), serialOut);
  *lengthOut = static_cast<std::uint16_t>(answer->signData.size());
  std::copy(answer->signData.begin(), answer->signData.end(), signDataOut);
  if (answer->trailer.has_value()) {
    std::copy(answer->trailer->begin(), answer->trailer->end(), trailerOut);
  }
  // The answer lies in the link's buffer: it is copied out before the end code is sent.
  link.sendCode(code::kEot);
  return LinkStatus::Ok;
}

LinkStatus readPenEvent(PadLink& link, std::uint8_t* x, std::uint8_t* y, std::uint32_t waitMs) {
  // A malformed frame carries no point either way: the wait may sleep until a whole pen frame.
  constexpr auto kWake = PadLink::WakeFor::WellFormedFrame;
  if (modelOf(link).sendsPointsTwice) link.receiveFrame(waitMs, kWake);
  const ReceivedFrame frame = link.receiveFrame(waitMs, kWake);
  if (!frame.ok()) return frame.status;
  // Any other frame (the pad's ESC, a stray answer) carries no coordinates.
  if (!isPenCode(frame.code())) return LinkStatus::BadFrame;
  *x = frame.payload[1];
  *y = frame.payload[2];
  return LinkStatus::Ok;
}

}  // namespace orveka
