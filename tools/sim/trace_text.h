#pragma once

#include <string>
#include <vector>

#include "report/frame_text.h"
#include "sim/recorded_frame.h"

namespace orveka::sim {

using report::codeName;
using report::displayLines;

// A recorded frame for a person to read, as the library's trace describes it.
std::vector<std::string> describeFrame(const RecordedFrame& frame,
                                       const report::FrameContext& context = {});

}  // namespace orveka::sim
