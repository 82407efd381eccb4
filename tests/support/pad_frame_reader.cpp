/*
 * Pushes the bytes of each read through one FrameAssembler that persists between calls, so a frame
 * split over two reads still comes out whole.
 */
#include "support/pad_frame_reader.h"

#include <poll.h>
#include <unistd.h>

namespace orveka::test {

PadFrameReader::PadFrameReader() : frame_(4096), assembler_(frame_.data(), frame_.size()) {}

void PadFrameReader::readFrom(int fd, int waitMs, const OnFrame& onFrame) {
  pollfd in{fd, POLLIN, 0};
  if (::poll(&in, 1, waitMs) <= 0 || (in.revents & POLLIN) == 0) return;
  std::uint8_t chunk[512];
  const ssize_t got = ::read(fd, chunk, sizeof chunk);
  for (ssize_t i = 0; i < got; ++i) {
    if (!assembler_.push(chunk[i])) continue;
    const bool good = assembler_.result() == LinkStatus::Ok && assembler_.stored() >= 5;
    Bytes payload;
    // Drops three leading and two trailing bytes, copying the payload before frame_ is reused.
    if (good) payload.assign(frame_.begin() + 3, frame_.begin() + assembler_.stored() - 2);
    assembler_ = FrameAssembler(frame_.data(), frame_.size());
    if (good) onFrame(payload);
  }
}

}  // namespace orveka::test
