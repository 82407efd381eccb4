#pragma once

#include <string>

#include "sign/formats/sign_strokes.h"

namespace orveka {

// The strokes as an SVG drawing in the pad's space (viewBox 0 0 128 64): one path per stroke,
// black, one unit wide, with round caps and joins, so that a single point shows as a dot. Each
// point is drawn at its pixel's centre (x + 0.5, y + 0.5), so the drawing lies over the picture.
std::string svgOfStrokes(const SignStrokes& strokes);

}  // namespace orveka
