#pragma once

#include <optional>
#include <utility>

#include "sign/codec/sign_images.h"

namespace orveka::signpad {

// The strokes the pad's pen drew so far, as ink in a 128x64 row image: each point joined to the
// one before it in its stroke, as the customer sees the line on the pad.
class PenDrawing {
 public:
  PenDrawing();
  // A point in the pad's space; one outside 0..127, 0..63 ends the stroke instead.
  void point(int x, int y);
  void penUp() { last_.reset(); }
  // A retry: the strokes drawn so far are void.
  void clear();
  const SignRowImage& image() const { return image_; }

 private:
  void ink(int x, int y);
  SignRowImage image_{};
  std::optional<std::pair<int, int>> last_;
};

}  // namespace orveka::signpad
