// Sign data made on the PC for the pad that sends none: the captured picture as a sign frame,
// encrypted as the pad would encrypt it.
#include <algorithm>

#include "sign/sign_dialog.h"

namespace orveka {

bool SignDialog::buildSignData(std::uint16_t* lengthOut, std::uint8_t* signDataOut) {
  frameBuffer_.fill(0);
  cipherBuffer_.fill(0);
  if (!drawnImage_.has_value()) return false;
  SignImageCodec::rowToPage(pageImage_, *drawnImage_);
  frameLength_ = encoder_.encode(frameBuffer_.data(),
                                 static_cast<std::uint16_t>(frameBuffer_.size()), pageImage_);
  if (frameLength_ <= 0) return false;
  // The frame buffer was cleared, so the last block is completed with zero bytes.
  const std::uint16_t length =
      signCipher.encrypt(cipherBuffer_.data(), static_cast<std::uint16_t>(cipherBuffer_.size()),
                         frameBuffer_.data(), static_cast<std::uint16_t>(frameLength_));
  if (length == 0) return false;
  std::copy_n(cipherBuffer_.begin(), length, signDataOut);
  *lengthOut = length;
  return true;
}

}  // namespace orveka
