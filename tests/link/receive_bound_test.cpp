// A receive ends within its time-out plus the line time of the longest frame, whatever the line
// sends: noise, a header whose frame never ends, bytes that trickle in, pen frames without end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "base/pad_codes.h"
#include "link/frame_codec.h"
#include "link/pad_link.h"
#include "settings/port_resolution.h"
#include "settings/settings_store.h"
#include "support/pty_pair.h"

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using test::PtyPair;
using test::TempSettings;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The pad's side of the line sending `next(n)` (the n-th piece) every `gapMs` until destroyed;
// what the line cannot take yet is dropped, as a line at its speed would hold it back.
class LineStream {
 public:
  LineStream(const PtyPair& pty, int gapMs, std::function<Bytes(std::size_t)> next)
      : thread_([&pty, gapMs, next = std::move(next), this] {
          for (std::size_t n = 0; !stop_.load(); ++n) {
            const Bytes piece = next(n);
            if (!piece.empty() && ::write(pty.masterFd(), piece.data(), piece.size()) < 0) {
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
          }
        }) {}
  ~LineStream() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Line noise at about the line's pace (38400 bits/s: 4 bytes a millisecond).
Bytes noise(std::size_t) {
  return Bytes(8, 0x00);
}
// A header that states 65535 bytes, then one byte every 50 ms.
Bytes trickle(std::size_t n) {
  return n == 0 ? Bytes{code::kStx, 0xFF, 0xFF} : Bytes{0x55};
}
// Pen points back to back, as a pad stuck in signing mode would send them.
Bytes penPoints(std::size_t n) {
  const auto pen = encodePenFrame(code::kPen, static_cast<std::uint8_t>(n % 128), 10);
  return {pen.begin(), pen.end()};
}

class ReceiveBound : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.setPort(5, pty_.devicePath());
    settings_.setModel("PDX-5000");
    store_.checkModel();
    ASSERT_EQ(link_.open(padPort(store_, 5), 38400), LinkStatus::Ok);
  }

  TempSettings settings_;
  PtyPair pty_;
  SettingsStore store_{platformSettings()};
  PadLink link_;
};

TEST_F(ReceiveBound, ALineThatNeverCompletesAFrameEndsTheReceiveAsABadFrame) {
  struct Case {
    const char* name;
    int gapMs;
    Bytes (*next)(std::size_t);
  } cases[] = {
      {"noise without end", 2, noise},
      {"02 FF FF, then a byte every 50 ms", 50, trickle},
      {"pen frames without end", 2, penPoints},
  };
  for (const Case& c : cases) {
    for (const std::uint32_t timeoutMs : {100u, 1000u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", time-out " << timeoutMs << " ms");
      const LineStream line(pty_, c.gapMs, c.next);
      const auto started = Clock::now();
      const LinkStatus status = link_.receiveReply(timeoutMs).status;
      const long long took = msSince(started);
      // A port that wakes only once a frame can be whole reports the trickle as silence.
      EXPECT_TRUE(status == LinkStatus::BadFrame ||
                  (c.next == trickle && status == LinkStatus::Timeout))
          << static_cast<int>(status);
      EXPECT_LE(took, timeoutMs + link_.receiveLineTimeMs() + 150);
    }
    link_.drainInput();
  }
}

TEST_F(ReceiveBound, DrainingALineThatNeverStopsEnds) {
  const LineStream line(pty_, 1, [](std::size_t) { return Bytes(64, 0x00); });
  const auto started = Clock::now();
  link_.drainInput();
  EXPECT_LE(msSince(started), 100 + link_.receiveLineTimeMs() + 150);
}

TEST_F(ReceiveBound, AFrameAfterNoiseWithinTheBoundIsStillTaken) {
  // Noise for 100 ms, then the reply: a pad that clears its line first is still heard.
  Bytes frame(6);
  frame.resize(encodeFrame(Bytes{code::kAck}, frame));
  const LineStream line(pty_, 2, [frame](std::size_t n) {
    return n < 50 ? noise(n) : n == 50 ? frame : Bytes{};
  });
  const ReceivedFrame got = link_.receiveReply(1000);
  EXPECT_TRUE(got.is(code::kAck));
}

TEST_F(ReceiveBound, TheLineTimeFollowsTheSpeed) {
  EXPECT_EQ(link_.receiveLineTimeMs(), 535u);
  link_.close();
  ASSERT_EQ(link_.open(padPort(store_, 5), 9600), LinkStatus::Ok);
  EXPECT_EQ(link_.receiveLineTimeMs(), 2139u);
}

}  // namespace
}  // namespace orveka
