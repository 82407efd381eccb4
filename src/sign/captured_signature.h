#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/secure_wipe.h"
#include "sign/codec/sign_images.h"
#include "sign/formats/evidence_record.h"
#include "sign/formats/sign_strokes.h"
#include "sign/sign_data_answer.h"

namespace orveka {

// What the pad was shown and what it answered for a signature, and when: the rest of its
// evidence record beside the picture and the strokes.
struct CaptureContext {
  std::array<char, 17> amountLine{};  // code page 949, as the pad showed it (and a NUL)
  std::array<std::uint8_t, kPadSerialSize> padSerial{};
  std::vector<std::uint8_t> signData;
  std::array<std::uint8_t, kSignTrailerSize> signTrailer{};
  // UTC, ms since 1970: when the points' times begin (the pad took the last sign start) and
  // when the signature was complete (its sign data in).
  std::int64_t startMs = 0;
  std::int64_t endMs = 0;
  // The document the caller bound to this signature, if any.
  std::optional<DocumentDigest> document;

  void wipe() {
    secureWipe(amountLine.data(), amountLine.size());
    secureWipe(padSerial.data(), padSerial.size());
    secureWipe(signData.data(), signData.size());
    signData = std::vector<std::uint8_t>();
    secureWipe(signTrailer.data(), signTrailer.size());
    startMs = endMs = 0;
    document.reset();
  }
};

// A signature as the last successful signature call captured it, for the caller to take as
// data: the picture the BMP file got (its pixel block, row layout), the pen strokes drawn
// after the last retry, and the exchange around them.
struct CapturedSignature {
  std::optional<SignRowImage> picture;  // none when no picture was made (sign data unreadable)
  SignStrokes strokes;
  CaptureContext context;

  void wipe() {
    if (picture.has_value()) secureWipe(picture->data(), picture->size());
    picture.reset();
    secureWipe(strokes.data(), strokes.size() * sizeof(PenSample));
    strokes = SignStrokes();
    context.wipe();
  }

  // Takes over `source`'s signature (the source is left wiped).
  void takeFrom(CapturedSignature& source) {
    wipe();
    picture = source.picture;
    strokes.swap(source.strokes);
    context = source.context;
    source.wipe();
  }
};

}  // namespace orveka
