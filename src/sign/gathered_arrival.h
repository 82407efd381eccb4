#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace orveka {

// When a pen frame taken out of a gather was whole on the line. A gather sits out its time and
// then takes what came, so the reader learns of a frame up to a gather late; the bytes tell
// more: the frame's end came no sooner than the gather's start plus the line time of the
// gather's bytes up to it, and no later than the gather's end less the line time of those after
// it. The earlier bound is taken: it is exact when the line was busy from the gather's start up
// to the frame, as when a stroke ends and the pad falls silent, and otherwise early by the quiet
// time before the frame within one gather.
class GatheredArrival {
 public:
  using Clock = std::chrono::steady_clock;

  // A gather sat out from `began` to `ended`; the inbox held `before` bytes as it began (the
  // start of a frame, come earlier) and `after` when it ended. `complete` is false when the
  // gather filled the inbox and left bytes on the port: its frames are then reckoned as read.
  void gathered(Clock::time_point began, Clock::time_point ended, std::size_t before,
                std::size_t after, bool complete);
  // The frames now read came without a gather.
  void forget() { valid_ = false; }

  // When the frame just taken, with `waiting` bytes left in the inbox, was whole on a line of
  // `baud` bits a second; `now` for a frame that did not come out of the last gather.
  Clock::time_point frameEnded(std::size_t waiting, std::uint32_t baud,
                               Clock::time_point now) const;

 private:
  bool valid_ = false;
  Clock::time_point began_{};
  Clock::time_point ended_{};
  std::size_t before_ = 0;
  std::size_t after_ = 0;
};

}  // namespace orveka
