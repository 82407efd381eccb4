#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "link/frame_codec.h"

namespace orveka::test {

// The frames the library sends, read as a pad double reads them from its side of a
// pseudo-terminal: what each read brings goes in, and the payload of every whole, correct frame
// comes out, code first, in order. A frame that breaks is dropped, and the next starts afresh.
class PadFrameReader {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using OnFrame = std::function<void(const Bytes& payload)>;

  PadFrameReader();
  PadFrameReader(const PadFrameReader&) = delete;
  PadFrameReader& operator=(const PadFrameReader&) = delete;

  // Waits at most `waitMs` for bytes on `fd`, reads what has come and hands `onFrame` each frame
  // those bytes complete.
  void readFrom(int fd, int waitMs, const OnFrame& onFrame);

 private:
  Bytes frame_;
  FrameAssembler assembler_;
};

}  // namespace orveka::test
