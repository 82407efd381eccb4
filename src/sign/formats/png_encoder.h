#pragma once

#include <cstdint>
#include <vector>

#include "sign/codec/sign_images.h"

namespace orveka {

// The signature picture as a PNG: 128 x 64, one-bit greyscale (0 black ink, 1 white), top row
// first, the pixels in stored deflate blocks. `pixels` is the BMP pixel block (row layout), so
// the PNG shows exactly what the BMP file shows.
std::vector<std::uint8_t> pngOfRowImage(const SignRowImage& pixels);

}  // namespace orveka
