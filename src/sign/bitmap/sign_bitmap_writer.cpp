#include "sign/bitmap/sign_bitmap_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/os.h"
#include "report/failure_note.h"
#include "sign/bitmap/file_replace.h"

namespace orveka {
namespace {

void putLittle(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFU);
}

bool writeAndClose(std::FILE* file, const std::uint8_t* bytes, std::size_t size) {
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return written && flushed && closed;
}

bool writeThrough(const std::array<std::uint8_t, SignBitmapWriter::kFileBytes>& bytes,
                  const char* fileName) {
  std::FILE* direct = std::fopen(fileName, "wb");
  if (direct == nullptr) return false;
  return writeAndClose(direct, bytes.data(), bytes.size());
}

bool writeFile(const std::array<std::uint8_t, SignBitmapWriter::kFileBytes>& bytes,
               const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') return false;
  // A link, device or pipe keeps being what it is: write through it.
  if (!replaceableFile(fileName)) return writeThrough(bytes, fileName);
  // An existing file we may not write stays as it is, as a plain "wb" open would refuse it.
  if (std::FILE* existing = std::fopen(fileName, "rb")) {
    std::fclose(existing);
    std::FILE* writable = std::fopen(fileName, "r+b");
    if (writable == nullptr) return false;
    std::fclose(writable);
  }
  switch (replaceFileWith(fileName, bytes.data(), bytes.size())) {
    case FileReplace::Replaced:
      return true;
    case FileReplace::NoTemporary:
    case FileReplace::NotReplaced:
      // No file can be made beside it (a folder we may not write), or the folder keeps another
      // user's file from being replaced (a shared, sticky one): write into the file itself.
      return writeFileInPlace(fileName, bytes.data(), bytes.size());
    case FileReplace::Failed:
      break;
  }
  return false;
}

// The signature is still returned when its file cannot be written: the call's error line says
// so all the same.
bool writeOrNote(const std::array<std::uint8_t, SignBitmapWriter::kFileBytes>& bytes,
                 const char* fileName) {
  errno = 0;
  if (writeFile(bytes, fileName)) return true;
  const int error = errno;
  report::notePartialFailure(std::string("the BMP file could not be written: ") +
                             (fileName != nullptr ? fileName : "(no name)") + ": " +
                             (error != 0 ? systemErrorText(error) : "write failed"));
  return false;
}

}  // namespace

std::array<std::uint8_t, SignBitmapWriter::kFileBytes> SignBitmapWriter::fileBytes(
    const SignRowImage& pixels) {
  std::array<std::uint8_t, kFileBytes> file{};
  std::uint8_t* at = file.data();
  at[0] = 'B';
  at[1] = 'M';
  putLittle(at + 2, kFileBytes, 4);
  putLittle(at + 10, kPixelOffset, 4);
  putLittle(at + 14, 40, 4);  // information header size
  putLittle(at + 18, kSignImageWidth, 4);
  putLittle(at + 22, kSignImageHeight, 4);  // positive: bottom row first
  putLittle(at + 26, 1, 2);                 // planes
  putLittle(at + 28, 1, 2);                 // bits per pixel
  putLittle(at + 34, kSignImageBytes, 4);
  putLittle(at + 38, 3780, 4);  // 96 dots per inch
  putLittle(at + 42, 3780, 4);
  // Colour 0 at 54 stays black (ink); colour 1 is white.
  at[58] = 0xFF;
  at[59] = 0xFF;
  at[60] = 0xFF;
  std::memcpy(at + kPixelOffset, pixels.data(), pixels.size());
  return file;
}

SignRowImage SignBitmapWriter::pagePixels(const SignPageImage& image) {
  SignRowImage pixels;
  pixels.fill(0xFF);
  for (int y = 0; y < kSignImageHeight; ++y) {
    for (int x = 0; x < kSignImageWidth; ++x) {
      const unsigned column = image[static_cast<std::size_t>((y / 8) * kSignImageWidth + x)];
      if ((column & (1U << (y % 8))) == 0) continue;
      pixels[static_cast<std::size_t>((kSignImageHeight - 1 - y) * 16 + x / 8)] &=
          static_cast<std::uint8_t>(~(0x80U >> (x % 8)));
    }
  }
  return pixels;
}

std::int32_t SignBitmapWriter::writePageImage(const SignPageImage& image, const char* fileName) {
  return writeOrNote(fileBytes(pagePixels(image)), fileName) ? 0 : kPageImageFailed;
}

std::int32_t SignBitmapWriter::writeRowImage(const SignRowImage& image, const char* fileName) {
  return writeOrNote(fileBytes(image), fileName) ? 0 : kRowImageFailed;
}

}  // namespace orveka
