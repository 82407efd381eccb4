#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/pad_link.h"

namespace orveka {

// qrcode_call: a picture for the pad to show, read from the caller's file, sent one way (no
// window, no answer awaited).
class QrCodeSender {
 public:
  // The picture is the size of a 128 by 64 one-bit bitmap file.
  static constexpr std::size_t kPictureSize = 1086;
  static constexpr std::size_t kPrefixSize = 2;

  virtual ~QrCodeSender() = default;

  // prefix: its first two bytes (in memory order) go in front of the picture. path: opened as
  // the caller names it; the first kPictureSize bytes are sent, a shorter file filled with zero
  // bytes. 0; -1 when the port or the file cannot be opened; -2 device check.
  int run(const PadPort& port, std::uint32_t baud, const void* prefix, const char* path);

  PadLink link;
};

// code::kQrPicture, the two prefix bytes and the picture; nothing is awaited.
LinkStatus sendQrCode(PadLink& link, const std::uint8_t* prefix,
                      const std::array<std::uint8_t, QrCodeSender::kPictureSize>& picture);

}  // namespace orveka
