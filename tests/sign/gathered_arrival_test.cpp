#include "sign/gathered_arrival.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orveka {
namespace {

using Clock = GatheredArrival::Clock;
using std::chrono::microseconds;

// At 38400 baud a byte takes 260.4 us on the line; a pen frame of 6 bytes 1562 us.
constexpr std::uint32_t kBaud = 38400;

TEST(GatheredArrival, AFrameIsReckonedFromItsPlaceAmongTheGatheredBytes) {
  const Clock::time_point began = Clock::now();
  const Clock::time_point ended = began + std::chrono::milliseconds(30);
  const Clock::time_point now = ended + microseconds(100);
  struct Case {
    const char* name;
    std::size_t before, after, waiting;
    bool complete;
    Clock::time_point expected;
  };
  const Case cases[] = {
      // A stroke that ends with the pen-up, then silence: 12 frames, the last the pen-up.
      {"the last frame of a busy line then silence", 0, 72, 0, true, began + microseconds(18750)},
      {"the first of them", 0, 72, 66, true, began + microseconds(1562)},
      // A frame's start (2 bytes) came before the gather: only its rest is counted.
      {"a frame begun before the gather", 2, 8, 2, true, began + microseconds(1041)},
      // A line busy all along: both bounds meet.
      {"a gather full of bytes", 0, 115, 0, true, began + microseconds(29947)},
      // More bytes than the gather's time carries (a line a little fast): no later than the
      // gather's end less the bytes after it.
      {"more bytes than the time carries", 0, 126, 6, true, ended - microseconds(1562)},
      {"a gather that left bytes on the port", 0, 256, 250, false, now},
      {"a receive read the port since", 0, 12, 20, true, now},
  };
  for (const Case& c : cases) {
    GatheredArrival arrival;
    arrival.gathered(began, ended, c.before, c.after, c.complete);
    const auto off = arrival.frameEnded(c.waiting, kBaud, now) - c.expected;
    EXPECT_LE(std::chrono::abs(off), microseconds(2)) << c.name;
  }
}

TEST(GatheredArrival, WithoutAGatherAFrameArrivesAsItIsRead) {
  GatheredArrival arrival;
  const Clock::time_point now = Clock::now();
  EXPECT_EQ(arrival.frameEnded(0, kBaud, now), now);
  arrival.gathered(now - std::chrono::milliseconds(30), now, 0, 6, true);
  arrival.forget();
  EXPECT_EQ(arrival.frameEnded(0, kBaud, now), now);
}

}  // namespace
}  // namespace orveka
