#pragma once

#include <string>

#include "sign/formats/sign_strokes.h"

namespace orveka {

// The strokes as JSON in the shape web signature libraries read back:
// {"width":128,"height":64,"strokes":[{"points":[{"x":..,"y":..,"time":..},...]},...]},
// every point as the pad sent it, time in ms since the signature began. ASCII only.
std::string pointsJsonOfStrokes(const SignStrokes& strokes);

}  // namespace orveka
