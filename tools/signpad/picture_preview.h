#pragma once

#include <cstdint>
#include <string>

#include "sign/codec/sign_images.h"

namespace orveka::signpad {

// The 128x64 picture as 32 lines of Unicode half blocks (two pixel rows a character), framed,
// for a terminal. Ink is drawn; paper stays blank.
std::string previewRowImage(const SignRowImage& image);
// The same picture in a quarter of the room: 16 lines of Braille cells (2x4 pixels each),
// framed, for a terminal smaller than the full preview (66 columns, 18 lines).
std::string previewRowImageSmall(const SignRowImage& image);

// The row image held by a 1086-byte signature BMP file; false when the file is not one.
bool readSignatureBmp(const std::string& path, SignRowImage* image);

}  // namespace orveka::signpad
