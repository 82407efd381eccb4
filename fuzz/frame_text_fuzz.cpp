// Frames as they come off the line (or as a caller's texts make them) described for the trace:
// any bytes give lines that hold no control character, so nothing in a frame can end a trace line
// or forge one, and a PIN request's key field never shows, whatever its text holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/frame_text.h"

namespace {

bool hasControl(const std::string& line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks how the frame was received; the rest is the frame, STX to check byte.
  const std::vector<std::uint8_t> frame(data + 1, data + size);
  orveka::report::FrameContext context;
  context.follow(frame);
  for (const std::string& line :
       orveka::report::describeFrame(frame, (data[0] & 1) != 0, context)) {
    if (hasControl(line)) __builtin_trap();
  }
  // A PIN request (STX, length, payload, ETX, check): its key field at 4 + n of the payload, n
  // being the text's length, is never part of a line, even when the text holds separators.
  constexpr std::size_t kPinFixed = 94;
  if (frame.size() >= 5 + kPinFixed && frame[3] == 0xA4) {
    const std::size_t n = frame.size() - 5 - kPinFixed;
    const std::string key(frame.begin() + 3 + 4 + static_cast<std::ptrdiff_t>(n),
                          frame.begin() + 3 + 20 + static_cast<std::ptrdiff_t>(n));
    // A key that the lines show with its field blanked too comes from elsewhere (the caller's
    // text, a display line, an escape), not from its field.
    std::vector<std::uint8_t> blanked = frame;
    std::fill_n(blanked.begin() + 3 + 4 + static_cast<std::ptrdiff_t>(n), 16, std::uint8_t{0});
    const auto shows = [&](const std::vector<std::uint8_t>& bytes) {
      const auto lines = orveka::report::describeFrame(bytes, true, {});
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(key) != std::string::npos;
      });
    };
    if (shows(frame) && !shows(blanked)) __builtin_trap();
  }
  return 0;
}
