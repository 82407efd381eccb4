// Sign data made on the PC for the pad that sends none: the captured picture as a sign frame,
// encrypted as the pad would encrypt it.
#include <algorithm>
#include <array>

#include "base/secure_wipe.h"
#include "sign/codec/sign_frame.h"
#include "sign/codec/sign_image_codec.h"
#include "sign/sign_exchange.h"

namespace orveka {

bool buildSignData(const std::optional<SignRowImage>& picture, SignDataCipher& cipher,
                   std::uint16_t* lengthOut, std::uint8_t* signDataOut) {
  if (!picture.has_value()) return false;
  SignPageImage page{};
  SignImageCodec::rowToPage(page, *picture);
  // Cleared, so that the cipher completes the last block with zero bytes.
  std::array<std::uint8_t, sign_frame::kMaxSignDataLength> frame{};
  std::array<std::uint8_t, sign_frame::kMaxSignDataLength> encrypted{};
  const std::int32_t frameLength =
      SignImageCodec().encode(frame.data(), static_cast<std::uint16_t>(frame.size()), page);
  std::uint16_t length = 0;
  if (frameLength > 0) {
    length = cipher.encrypt(encrypted.data(), static_cast<std::uint16_t>(encrypted.size()),
                            frame.data(), static_cast<std::uint16_t>(frameLength));
  }
  if (length != 0) {
    std::copy_n(encrypted.begin(), length, signDataOut);
    *lengthOut = length;
  }
  secureWipe(page.data(), page.size());
  secureWipe(frame.data(), frame.size());
  return length != 0;
}

}  // namespace orveka
