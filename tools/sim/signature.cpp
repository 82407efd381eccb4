/*
 * Turns strokes, built-in drawings, stroke text and one-bit bitmaps into signatures that hold both
 * pen strokes and a 128x64 picture. Stroke sources are rasterised line by line into the picture; a
 * bitmap goes the other way, its picture being cut into strokes. Loading from disk picks the
 * parser by the file's first two bytes. Parsers report bad input through the error string and an
 * empty result, and narrow coordinates to bytes only after checking their range.
 */
#include "sim/signature.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

namespace orveka::sim {
namespace {

// Bresenham's line for all directions, both ends inked; equal ends give a single dot. From (0,0)
// to (2,1) it inks (0,0), (1,1) and (2,1).
void drawLine(SignPageImage& picture, PenPoint from, PenPoint to) {
  int x = from.x, y = from.y;
  const int dx = std::abs(to.x - x), dy = -std::abs(to.y - y);
  const int sx = x < to.x ? 1 : -1, sy = y < to.y ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    setInk(picture, x, y);
    if (x == to.x && y == to.y) return;
    // Taken once before both tests, so that the y decision isn't swayed by the x step just made;
    // both may step, which makes a diagonal move.
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

PenPoint point(int x, int y) {
  return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)};
}

// Reads from the highest byte down, so 80 00 00 00 (hex) gives 128. The caller must have checked
// that the bytes exist.
std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

}  // namespace

// Each byte holds eight pixels of one column, the topmost in bit 0: (5,10) is bit 2 of byte 128 +
// 5 = 133. Points outside the picture are ignored.
void setInk(SignPageImage& picture, int x, int y) {
  if (x < 0 || x >= kSignImageWidth || y < 0 || y >= kSignImageHeight) return;
  picture[static_cast<std::size_t>((y / 8) * kSignImageWidth + x)] |=
      static_cast<std::uint8_t>(1u << (y % 8));
}

// Unlike setInk it does no range check, so x and y must lie inside the picture.
bool hasInk(const SignPageImage& picture, int x, int y) {
  return (picture[static_cast<std::size_t>((y / 8) * kSignImageWidth + x)] >> (y % 8) & 1) != 0;
}

Signature Signature::fromStrokes(std::vector<Stroke> strokes) {
  Signature signature;
  for (const Stroke& stroke : strokes) {
    for (std::size_t i = 0; i < stroke.size(); ++i) {
      // The first point is joined to itself, so a one-point stroke still leaves a dot, and no line
      // links one stroke to the next.
      drawLine(signature.picture_, i == 0 ? stroke[0] : stroke[i - 1], stroke[i]);
    }
  }
  signature.strokes_ = std::move(strokes);
  return signature;
}

Signature Signature::fromPicture(const SignPageImage& picture) {
  Signature signature;
  signature.picture_ = picture;
  for (int y = 0; y < kSignImageHeight; ++y) {
    for (int x = 0; x < kSignImageWidth; ++x) {
      if (!hasInk(picture, x, y)) continue;
      // Extends the run to its last inked pixel: ink at x 3 to 7 becomes the stroke (3,y), (7,y),
      // and a lone pixel a single point.
      int end = x;
      while (end + 1 < kSignImageWidth && hasInk(picture, end + 1, y)) ++end;
      Stroke run{point(x, y)};
      if (end != x) run.push_back(point(end, y));
      signature.strokes_.push_back(run);
      // Resumes after the run; otherwise each of its pixels would start another, shorter stroke.
      x = end;
    }
  }
  return signature;
}

std::vector<std::string> Signature::builtInNames() {
  return {"zigzag", "loop", "initials"};
}

namespace {

std::optional<Signature> drawBuiltIn(const std::string& name) {
  if (name == "zigzag") {
    Stroke stroke;
    // Eleven points from x 10 to 110, alternating between y 50 and y 14.
    for (int i = 0; i <= 10; ++i) stroke.push_back(point(10 + i * 10, i % 2 == 0 ? 50 : 14));
    return Signature::fromStrokes({stroke});
  }
  if (name == "loop") {
    Stroke stroke;
    // Step 36 lands on the starting point again and closes the ellipse, which spans x 24 to 104
    // and y 8 to 56.
    for (int i = 0; i <= 36; ++i) {
      const double angle = 2 * std::numbers::pi * i / 36;
      stroke.push_back(point(static_cast<int>(std::lround(64 + 40 * std::cos(angle))),
                             static_cast<int>(std::lround(32 + 24 * std::sin(angle)))));
    }
    return Signature::fromStrokes({stroke});
  }
  if (name == "initials") {
    // An "O" and a "K" and a flourish under them: three strokes, two pen-ups between them.
    return Signature::fromStrokes({
        {point(20, 10), point(40, 10), point(46, 30), point(40, 50), point(20, 50), point(14, 30),
         point(20, 10)},
        {point(60, 10), point(60, 50), point(60, 30), point(84, 10), point(62, 30), point(86, 50)},
        {point(8, 58), point(50, 60), point(120, 56)},
    });
  }
  return std::nullopt;
}

}  // namespace

std::optional<Signature> Signature::builtIn(const std::string& name) {
  // Drawn once: scripts and tests ask for them by name again and again.
  static const std::vector<std::pair<std::string, Signature>> drawn = [] {
    std::vector<std::pair<std::string, Signature>> all;
    // Every name in builtInNames() needs a branch in drawBuiltIn, since the result is dereferenced
    // unchecked.
    for (const std::string& each : builtInNames()) all.emplace_back(each, *drawBuiltIn(each));
    return all;
  }();
  for (const auto& [each, signature] : drawn) {
    if (each == name) return signature;
  }
  return std::nullopt;
}

std::optional<Signature> Signature::parseStrokes(const std::string& text, std::string* error) {
  std::vector<Stroke> strokes;
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    // Cuts the comment before splitting into words; a line left blank adds no stroke but still
    // counts in error messages.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    Stroke stroke;
    std::string word;
    while (words >> word) {
      int x = -1, y = -1;
      char comma = 0;
      std::istringstream pair(word);
      // The range is tested on the ints because point() would wrap 256 to 0. A space after the
      // comma is refused too, as "3," and "4" arrive as separate words.
      if (!(pair >> x >> comma >> y) || comma != ',' || x < 0 || x >= kSignImageWidth || y < 0 ||
          y >= kSignImageHeight) {
        *error = "line " + std::to_string(lineNumber) + ": expected x,y within 128x64, got \"" +
                 word + "\"";
        return std::nullopt;
      }
      stroke.push_back(point(x, y));
    }
    if (!stroke.empty()) strokes.push_back(stroke);
  }
  if (strokes.empty()) {
    *error = "no strokes";
    return std::nullopt;
  }
  return fromStrokes(std::move(strokes));
}

std::optional<Signature> Signature::parseBitmap(const std::vector<std::uint8_t>& file,
                                                std::string* error) {
  // 62 bytes are the 14-byte file header, a 40-byte info header and two 4-byte palette entries, so
  // the fixed-offset reads below stay inside the file.
  if (file.size() < 62 || file[0] != 'B' || file[1] != 'M') {
    *error = "not a BMP file";
    return std::nullopt;
  }
  const std::uint32_t pixels = littleEndian(file, 10, 4);
  const std::uint32_t width = littleEndian(file, 18, 4);
  const auto height = static_cast<std::int32_t>(littleEndian(file, 22, 4));
  if (width != 128 || (height != 64 && height != -64) || littleEndian(file, 28, 2) != 1 ||
      littleEndian(file, 30, 4) != 0) {
    *error = "not an uncompressed 128x64 one-bit BMP";
    return std::nullopt;
  }
  const std::uint32_t headerSize = littleEndian(file, 14, 4);
  const std::size_t palette = 14 + headerSize;
  // The offset is compared with the size before subtracting, as the unsigned difference would
  // wrap. The pixels take 64 rows of 16 bytes, 1024 in all.
  if (palette + 8 > file.size() || pixels > file.size() || file.size() - pixels < 1024) {
    *error = "BMP file too short";
    return std::nullopt;
  }
  // Ink is whichever palette entry is the darker one.
  const auto brightness = [&](std::size_t entry) {
    return file[entry] + file[entry + 1] + file[entry + 2];
  };
  // With equally bright entries, index 0 is ink.
  const int inkIndex = brightness(palette) <= brightness(palette + 4) ? 0 : 1;
  SignPageImage picture{};
  for (int y = 0; y < kSignImageHeight; ++y) {
    // A positive height means the rows are stored bottom-up, so y 0 reads row 63; a negative one
    // means top-down.
    const int row = height > 0 ? kSignImageHeight - 1 - y : y;
    for (int x = 0; x < kSignImageWidth; ++x) {
      // Rows of 16 bytes are already a multiple of four and carry no padding. The leftmost pixel
      // is the high bit: x 10 is bit 5 of byte 1.
      const std::uint8_t byte = file[pixels + static_cast<std::size_t>(row * 16 + x / 8)];
      if (((byte >> (7 - x % 8)) & 1) == inkIndex) setInk(picture, x, y);
    }
  }
  return fromPicture(picture);
}

std::optional<Signature> Signature::load(const std::string& path, std::string* error) {
  // A folder or a FIFO is refused before it is opened: reading one throws or blocks.
  std::error_code notFile;
  // The error_code overload returns false for a missing path instead of throwing.
  if (!std::filesystem::is_regular_file(path, notFile)) {
    *error = "cannot read " + path + " (not a regular file)";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // The content decides, not the file name; anything without the BMP mark is parsed as stroke
  // text.
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return parseBitmap(bytes, error);
  return parseStrokes(std::string(bytes.begin(), bytes.end()), error);
}

}  // namespace orveka::sim
