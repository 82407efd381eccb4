#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/pad_codes.h"
#include "link/link_status.h"
#include "link/pad_link.h"

namespace orveka {

// The standard wait for a reader's answer (PadLink::receiveWithNak), then the answer read by
// its parser: Ok with it stored in `answer`; NotOpen, Timeout or BadFrame from the wait;
// PadEnded when the pad sent EOT instead; BadFrame when the parser refuses the payload.
template <typename Answer, typename Parse>
LinkStatus receiveParsedAnswer(PadLink& link, std::uint32_t timeoutMs, Parse parse,
                               Answer& answer) {
  if (!link.isOpen()) return LinkStatus::NotOpen;
  const ReceivedFrame frame = link.receiveWithNak(timeoutMs);
  if (!frame.ok()) return frame.status;
  if (frame.code() == code::kEot) return LinkStatus::PadEnded;
  const std::optional<Answer> parsed = parse(frame.payload);
  if (!parsed.has_value()) return LinkStatus::BadFrame;
  answer = *parsed;
  return LinkStatus::Ok;
}

}  // namespace orveka
