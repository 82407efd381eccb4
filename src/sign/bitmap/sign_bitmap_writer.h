#pragma once

#include <array>
#include <cstdint>

#include "sign/codec/sign_images.h"

namespace orveka {

// Leaves a signature on disk as a 128 x 64 one-bit BMP of 1086 bytes (ink black on white).
//
// The file is written whole to a temporary file beside `fileName`, closed, and only then renamed
// over it, so a failed write never leaves a torn signature file. Where no file can be made beside
// it (a folder the process may not write) or the folder refuses the rename (another user's file
// in a shared folder with the sticky bit), the existing file is written in place and flushed; a
// link, device or pipe is written through. A file that cannot be opened for writing, or any
// failed write, flush or rename, gives the writer's failure code; the path then holds what it
// held before (or, written in place, whatever part the failed write left).
class SignBitmapWriter {
 public:
  static constexpr std::size_t kFileBytes = 1086;
  static constexpr std::size_t kPixelOffset = 62;

  static constexpr std::int32_t kPageImageFailed = 1;
  static constexpr std::int32_t kRowImageFailed = -1;

  // Writes a decoded picture (page layout, 1 = ink). 0 written, kPageImageFailed otherwise.
  static std::int32_t writePageImage(const SignPageImage& image, const char* fileName);

  // Writes a captured picture (row layout), its bytes unchanged as the pixels. 0 written,
  // kRowImageFailed otherwise.
  static std::int32_t writeRowImage(const SignRowImage& image, const char* fileName);

  // The whole file for a row-layout pixel block: headers, colour table and `pixels`.
  static std::array<std::uint8_t, kFileBytes> fileBytes(const SignRowImage& pixels);

  // The BMP pixel block (row layout) of a decoded picture.
  static SignRowImage pagePixels(const SignPageImage& image);
};

}  // namespace orveka
