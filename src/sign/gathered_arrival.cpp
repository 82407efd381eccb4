#include "sign/gathered_arrival.h"

#include <algorithm>

namespace orveka {

void GatheredArrival::gathered(Clock::time_point began, Clock::time_point ended, std::size_t before,
                               std::size_t after, bool complete) {
  valid_ = complete && after >= before;
  began_ = began;
  ended_ = ended;
  before_ = before;
  after_ = after;
}

GatheredArrival::Clock::time_point GatheredArrival::frameEnded(std::size_t waiting,
                                                               std::uint32_t baud,
                                                               Clock::time_point now) const {
  // More waiting than the gather left: a receive read the port since, so the frame is news.
  if (!valid_ || baud == 0 || waiting > after_) return now;
  // Ten bits a byte (start, eight data, stop).
  const auto lineTime = [baud](std::size_t bytes) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(static_cast<long long>(bytes) * 10'000'000 / baud));
  };
  const std::size_t taken = after_ - waiting;
  const std::size_t newThrough = taken > before_ ? taken - before_ : 0;
  const Clock::time_point earliest = began_ + lineTime(newThrough);
  const Clock::time_point latest = ended_ - lineTime(waiting);
  return std::clamp(std::min(earliest, latest), began_, std::max(began_, std::min(ended_, now)));
}

}  // namespace orveka
