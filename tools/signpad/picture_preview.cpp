/*
 * Draws a signature's row image as framed terminal text, in half blocks or in smaller Braille
 * cells, and loads such an image from a BMP file. Both previews read pixels through inkAt, which
 * hides the bottom-up row order, so y = 0 becomes the top line.
 */
#include "picture_preview.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace orveka::signpad {
namespace {

// A clear bit is ink, with the leftmost pixel in the highest bit; y = 0 lies in the last 16 bytes.
bool inkAt(const SignRowImage& image, int x, int y) {
  const std::uint8_t byte = image[static_cast<std::size_t>((63 - y) * 16 + x / 8)];
  return (byte & (0x80u >> static_cast<unsigned>(x % 8))) == 0;
}

}  // namespace

std::string previewRowImage(const SignRowImage& image) {
  std::string out = "+";
  for (int x = 0; x < 128; ++x) out += "-";
  out += "+\n";
  for (int y = 0; y < 64; y += 2) {
    out += "|";
    for (int x = 0; x < 128; ++x) {
      const bool top = inkAt(image, x, y);
      const bool bottom = inkAt(image, x, y + 1);
      out += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
    }
    out += "|\n";
  }
  out += "+";
  for (int x = 0; x < 128; ++x) out += "-";
  out += "+\n";
  return out;
}

std::string previewRowImageSmall(const SignRowImage& image) {
  // The Braille cell's dots by their place: column 0 then 1, rows 0 to 3.
  constexpr unsigned kDots[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};
  const std::string rule = "+" + std::string(64, '-') + "+\n";
  std::string out = rule;
  for (int y = 0; y < 64; y += 4) {
    out += "|";
    for (int x = 0; x < 128; x += 2) {
      unsigned dots = 0;
      for (int dx = 0; dx < 2; ++dx) {
        for (int dy = 0; dy < 4; ++dy) {
          // Each inked pixel sets its own dot bit; pixels at the cell's top left and bottom left
          // give 0x01 | 0x40 = 0x41.
          if (inkAt(image, x + dx, y + dy)) dots |= kDots[dx][dy];
        }
      }
      if (dots == 0) {
        out += " ";
        continue;
      }
      // U+2800 + dots in UTF-8.
      out += static_cast<char>(0xE2);
      // The top two dot bits go into the second byte and the low six into the third: 0x41 gives E2
      // A1 81, which is U+2841.
      out += static_cast<char>(0xA0 | (dots >> 6));
      out += static_cast<char>(0x80 | (dots & 0x3F));
    }
    out += "|\n";
  }
  return out + rule;
}

bool readSignatureBmp(const std::string& path, SignRowImage* image) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, and the size test rejects that before any
  // byte is indexed.
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  // The library writes exactly one layout: 62 header bytes then 64 rows of 16 bytes.
  if (file.size() != 1086 || file[0] != 'B' || file[1] != 'M' || file[10] != 62 ||
      file[18] != 128 || file[22] != 64 || file[28] != 1) {
    return false;
  }
  // The 1086 - 62 = 1024 bytes left are the 64 rows of 16, copied in file order.
  std::copy(file.begin() + 62, file.end(), image->begin());
  return true;
}

}  // namespace orveka::signpad
