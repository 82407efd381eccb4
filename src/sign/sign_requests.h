#pragma once

#include <cstdint>

#include "link/link_status.h"
#include "link/pad_link.h"
#include "sign/sign_data_answer.h"

namespace orveka {

class KeyValue;

// The signature's requests on a link. Sign start: code::kSignStartPdx5000 or code::kSignStart by
// the model, "00", the 16 digits of the sign-data key and four display lines; Ok when the pad stays
// silent for 100 ms (it took the request), CancelledOnPad on ESC, BadFrame after three sends
// answered otherwise.
LinkStatus requestSignStart(PadLink& link, const KeyValue& signKey, const char* line1,
                            const char* line2, const char* line3, const char* line4);

// Sign data: code::kSignDataRequest answered by code::kSignData (see parseSignDataAnswer).
// `signDataOut` holds kSignDataSize bytes, `serialOut` kPadSerialSize, `trailerOut`
// kSignTrailerSize; the trailer stays untouched when absent. Ok, NotOpen, CancelledOnPad, Timeout
// or BadFrame.
LinkStatus requestSignData(PadLink& link, std::uint8_t* serialOut, std::uint16_t* lengthOut,
                           std::uint8_t* signDataOut, std::uint8_t* trailerOut);

// One pen event within waitMs (100 ms unless told): the frame's two coordinate bytes. Models
// that send each point twice have the first frame read and dropped. Ok only for a pen frame.
LinkStatus readPenEvent(PadLink& link, std::uint8_t* x, std::uint8_t* y,
                        std::uint32_t waitMs = 100);

}  // namespace orveka
