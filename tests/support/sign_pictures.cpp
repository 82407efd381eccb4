/*
 * Draws signature images for tests pixel by pixel and converts them between two bit layouts. The
 * picture makers start from an empty page and go through setInk(), except the full one, which
 * fills the bytes directly. The random ones take the caller's generator, so one seed repeats a
 * picture.
 */
#include "support/sign_pictures.h"

namespace orveka::test {

void setInk(SignPageImage& image, int x, int y) {
  // A byte holds eight pixels of one column, the topmost in its lowest bit: y = 10 is bit 2 in the
  // second band of bytes.
  image[static_cast<std::size_t>((y / 8) * kSignImageWidth + x)] |=
      static_cast<std::uint8_t>(1U << (y % 8));
}

bool hasInk(const SignPageImage& image, int x, int y) {
  return (image[static_cast<std::size_t>((y / 8) * kSignImageWidth + x)] & (1U << (y % 8))) != 0;
}

SignPageImage strokePicture(std::mt19937& random, int strokes) {
  SignPageImage image{};
  std::uniform_int_distribution<int> startX(0, kSignImageWidth - 1);
  std::uniform_int_distribution<int> startY(0, kSignImageHeight - 1);
  std::uniform_int_distribution<int> step(-2, 2);
  std::uniform_int_distribution<int> length(20, 200);
  for (int s = 0; s < strokes; ++s) {
    int x = startX(random);
    int y = startY(random);
    const int points = length(random);
    for (int p = 0; p < points; ++p) {
      for (int dx = 0; dx < 2; ++dx) {
        for (int dy = 0; dy < 2; ++dy) {
          // The two-by-two dot may stick out at the right or bottom edge; that part is skipped,
          // not wrapped.
          if (x + dx < kSignImageWidth && y + dy < kSignImageHeight) setInk(image, x + dx, y + dy);
        }
      }
      x = std::clamp(x + step(random), 0, kSignImageWidth - 1);
      y = std::clamp(y + step(random), 0, kSignImageHeight - 1);
    }
  }
  return image;
}

SignPageImage noisePicture(std::mt19937& random, int percent) {
  SignPageImage image{};
  std::uniform_int_distribution<int> roll(0, 99);
  for (int y = 0; y < kSignImageHeight; ++y) {
    for (int x = 0; x < kSignImageWidth; ++x) {
      if (roll(random) < percent) setInk(image, x, y);
    }
  }
  return image;
}

SignPageImage checkerPicture(int cell) {
  SignPageImage image{};
  for (int y = 0; y < kSignImageHeight; ++y) {
    for (int x = 0; x < kSignImageWidth; ++x) {
      if (((x / cell) + (y / cell)) % 2 == 0) setInk(image, x, y);
    }
  }
  return image;
}

SignPageImage fullPicture() {
  SignPageImage image;
  image.fill(0xFF);
  return image;
}

SignRowImage rowImageOf(const SignPageImage& page) {
  SignRowImage row;
  // Starts as blank paper, since a set bit means no ink here.
  row.fill(0xFF);
  for (int y = 0; y < kSignImageHeight; ++y) {
    for (int x = 0; x < kSignImageWidth; ++x) {
      if (hasInk(page, x, y)) {
        // On the 128 by 64 page, ink at x = 10, y = 0 clears bit 0x20 of byte 63 * 16 + 1 = 1009,
        // in the last row stored.
        row[static_cast<std::size_t>((kSignImageHeight - 1 - y) * 16 + x / 8)] &=
            static_cast<std::uint8_t>(~(0x80U >> (x % 8)));
      }
    }
  }
  return row;
}

}  // namespace orveka::test
