#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "sign/formats/sign_strokes.h"

namespace orveka {

// The strokes as JSON in the shape web signature libraries read back:
// {"width":128,"height":64,"strokes":[{"points":[{"x":..,"y":..,"time":..},...]},...]},
// every point as the pad sent it, time in ms since the signature began. ASCII only.
std::string pointsJsonOfStrokes(const SignStrokes& strokes);

// The "strokes" array of that shape, appended to `out`. A point takes at most
// kStrokeListPointRoom bytes of it ({"x":255,"y":255,"time":4294967295}, and a stroke's frame),
// the empty list 2: callers reserve the room up front, since growing would leave copies of points
// in freed memory.
inline constexpr std::size_t kStrokeListPointRoom = 36 + 14;
void appendStrokeList(std::span<const PenSample> strokes, std::string& out);

}  // namespace orveka
