#include "sign/sign_data_answer.h"

#include <algorithm>

#include "base/pad_codes.h"
#include "link/frame_codec.h"

namespace orveka {
namespace {

// Offsets within the sign data answer's payload.
constexpr std::size_t kSerialAt = 1;
constexpr std::size_t kLengthAt = 17;
constexpr std::size_t kDataAt = 19;
constexpr std::size_t kCipherBlockSize = 8;

}  // namespace

std::optional<SignDataAnswer> parseSignDataAnswer(std::span<const std::uint8_t> payload) {
  if (payload.size() < kDataAt || payload[0] != code::kSignData) return std::nullopt;
  const std::size_t length = (std::size_t{payload[kLengthAt]} << 8) | payload[kLengthAt + 1];
  // The stated length must fit the caller's area and the frame that carried it.
  if (length > kSignDataSize || kDataAt + length > payload.size()) return std::nullopt;
  // The pad's cipher works in 8-byte blocks: any other length cannot be its sign data.
  if (length % kCipherBlockSize != 0) return std::nullopt;
  SignDataAnswer answer;
  std::copy_n(payload.begin() + kSerialAt, kPadSerialSize, answer.serial.begin());
  answer.signData = payload.subspan(kDataAt, length);
  const std::size_t trailerAt = kDataAt + length + 1;
  if (trailerAt + kSignTrailerSize <= payload.size() && payload[trailerAt] != code::kEtx) {
    answer.trailer.emplace();
    std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(trailerAt), kSignTrailerSize,
                answer.trailer->begin());
  }
  return answer;
}

}  // namespace orveka
