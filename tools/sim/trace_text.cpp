/*
 * Passes a recorded frame's bytes to the report formatter, reducing link status to Ok or not.
 */
#include "sim/trace_text.h"

namespace orveka::sim {

std::vector<std::string> describeFrame(const RecordedFrame& frame,
                                       const report::FrameContext& context) {
  return report::describeFrame(frame.bytes, frame.status == LinkStatus::Ok, context);
}

}  // namespace orveka::sim
