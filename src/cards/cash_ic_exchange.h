#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "link/link_status.h"
#include "link/pad_link.h"

namespace orveka {

// The account chosen on the pad as the reader stores it: the data and a zero byte after it.
struct AccountAnswer {
  static constexpr std::size_t kBufferSize = 18;
  static constexpr std::size_t kMaxData = kBufferSize - 1;
  std::array<std::uint8_t, kBufferSize> buffer{};
  std::uint16_t length = 0;  // the length field of the answer frame
};

// The account request: like a quick-check request, but anything other than silence or ESC is
// answered by sending it again, three sends in all. Ok, CancelledOnPad or BadFrame.
LinkStatus sendAccountRequest(PadLink& link, std::span<const std::uint8_t> payload);

// code::kAccountAnswer (code first): the data is the rest of the payload, cut to kMaxData. Nothing
// for another code.
std::optional<AccountAnswer> parseAccountAnswer(std::span<const std::uint8_t> payload);

// One 100 ms wait for the account answer, whose data is as long as its frame says. Data
// longer than the buffer holds is cut to kMaxData; the rest of the buffer is zero. Ok,
// NotOpen, Timeout, PadEnded (EOT) or BadFrame.
LinkStatus readAccountReply(PadLink& link, AccountAnswer& answer);

}  // namespace orveka
