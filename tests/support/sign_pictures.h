#pragma once

#include <algorithm>
#include <cstdint>
#include <random>

#include "sign/codec/sign_images.h"

namespace orveka::test {

// Page-layout pictures for codec tests, the simulator and benchmarks (1 = ink).
void setInk(SignPageImage& image, int x, int y);
bool hasInk(const SignPageImage& image, int x, int y);

// A signature-like picture: a few thick strokes of random walks.
SignPageImage strokePicture(std::mt19937& random, int strokes = 6);
// Every pixel ink with probability `percent` / 100.
SignPageImage noisePicture(std::mt19937& random, int percent);
// Squares of `cell` pixels, alternating.
SignPageImage checkerPicture(int cell);
SignPageImage fullPicture();

// The same picture in row layout (0 = ink, bottom row first), as the signature window captures.
SignRowImage rowImageOf(const SignPageImage& page);

}  // namespace orveka::test
