#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sign/codec/sign_images.h"

namespace orveka::sim {

struct PenPoint {
  std::uint8_t x;  // 0..127, left to right
  std::uint8_t y;  // 0..63, top to bottom
  bool operator==(const PenPoint&) const = default;
};
using Stroke = std::vector<PenPoint>;

// A signature as the customer draws it on the pad: strokes in the pad's 128x64 space, and the
// picture the pad compresses into its sign data.
class Signature {
 public:
  // Strokes drawn as lines from point to point.
  static Signature fromStrokes(std::vector<Stroke> strokes);
  // A picture, given in page layout; its strokes are the horizontal runs of ink, row by row.
  static Signature fromPicture(const SignPageImage& picture);

  // "zigzag", "loop", "initials"; nullopt for another name.
  static std::optional<Signature> builtIn(const std::string& name);
  static std::vector<std::string> builtInNames();

  // A text file of strokes, one per line as "x,y x,y ..." ('#' starts a comment), or a 128x64
  // one-bit BMP. nullopt with `error` set when the file cannot be read or makes no sense.
  static std::optional<Signature> load(const std::string& path, std::string* error);
  static std::optional<Signature> parseStrokes(const std::string& text, std::string* error);
  static std::optional<Signature> parseBitmap(const std::vector<std::uint8_t>& file,
                                              std::string* error);

  const std::vector<Stroke>& strokes() const { return strokes_; }
  const SignPageImage& picture() const { return picture_; }

 private:
  std::vector<Stroke> strokes_;
  SignPageImage picture_{};
};

// Sets pixel (x, y) of a page-layout picture.
void setInk(SignPageImage& picture, int x, int y);
bool hasInk(const SignPageImage& picture, int x, int y);

}  // namespace orveka::sim
