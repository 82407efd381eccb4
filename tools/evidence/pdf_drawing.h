#pragma once

#include <string>

#include "evidence_reader.h"

namespace orveka::evidence {

// The signature's strokes as a PDF content stream for a form of `width` x `height` points: the
// pad's 128x64 space scaled evenly into it and centred, y turned upwards, each stroke one path
// with round caps and joins (a one-point stroke a dot), black. The same strokes and size always
// give the same bytes, so a verifier can draw them again and compare.
std::string strokeDrawing(const std::vector<std::vector<RecordPoint>>& strokes, double width,
                          double height);

}  // namespace orveka::evidence
