#pragma once

#include <optional>

#include "base/secure_wipe.h"
#include "sign/codec/sign_images.h"
#include "sign/formats/sign_strokes.h"

namespace orveka {

// A signature as the last successful signature call captured it, for the caller to take as
// data: the picture the BMP file got (its pixel block, row layout) and the pen strokes drawn
// after the last retry.
struct CapturedSignature {
  std::optional<SignRowImage> picture;  // none when no picture was made (sign data unreadable)
  SignStrokes strokes;

  void wipe() {
    if (picture.has_value()) secureWipe(picture->data(), picture->size());
    picture.reset();
    secureWipe(strokes.data(), strokes.size() * sizeof(PenSample));
    strokes = SignStrokes();
  }
};

}  // namespace orveka
