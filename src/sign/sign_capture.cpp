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
  std::optional<CapturedSignature> taken;
  if (capture_.has_value()) {
    taken.emplace();
    taken->picture = capture_->picture;
    taken->strokes.swap(capture_->strokes);
  }
  // The picture was copied: the one left here is wiped.
  dropCapture();
  return taken;
}

}  // namespace orveka
