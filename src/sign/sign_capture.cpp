// The signature as data: what the exchange hands to the export once a signature call succeeded.
#include "sign/sign_dialog.h"

namespace orveka {

void SignDialog::keepCapture(const std::optional<SignRowImage>& picture) {
  if (capture_.has_value()) capture_->wipe();
  capture_.emplace();
  capture_->picture = picture;
  capture_->strokes = penRecording_.take();
}

void SignDialog::dropCapture() {
  if (capture_.has_value()) capture_->wipe();
  capture_.reset();
  penRecording_.wipe();
}

std::optional<CapturedSignature> SignDialog::takeCapture() {
  std::optional<CapturedSignature> taken = std::move(capture_);
  // A moved picture is a copy: the one left here is wiped.
  dropCapture();
  return taken;
}

}  // namespace orveka
