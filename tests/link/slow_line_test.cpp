// A frame whose bytes keep coming is taken however slowly they come: at the pace of a slower
// line, or from a pad that sends a byte at a time with pauses just under the receive's time-out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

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

Bytes frameOf(std::size_t payloadSize) {
  Bytes payload(payloadSize);
  payload[0] = 0xF5;
  for (std::size_t i = 1; i < payloadSize; ++i)
    payload[i] = static_cast<std::uint8_t>('0' + i % 10);
  Bytes out(payloadSize + 5);
  out.resize(encodeFrame(payload, out));
  return out;
}

// The pad's side writing `bytes` at their pace: byte i at `i * gap` after the start (those that
// fell due while the thread slept go out together, as a line keeps its average rate).
class PacedWriter {
 public:
  PacedWriter(const PtyPair& pty, Bytes bytes, std::chrono::microseconds gap)
      : thread_([&pty, bytes = std::move(bytes), gap] {
          const auto start = Clock::now();
          std::size_t sent = 0;
          while (sent < bytes.size()) {
            const auto due = std::min<std::size_t>(
                bytes.size(), static_cast<std::size_t>((Clock::now() - start) / gap) + 1);
            if (due > sent) {
              const ssize_t n = ::write(pty.masterFd(), &bytes[sent], due - sent);
              if (n <= 0) return;
              sent += static_cast<std::size_t>(n);
            }
            std::this_thread::sleep_until(start + gap * static_cast<long long>(sent));
          }
        }) {}
  ~PacedWriter() { thread_.join(); }

 private:
  std::thread thread_;
};

// Ten bits a byte on the line.
std::chrono::microseconds lineGap(int baud) {
  return std::chrono::microseconds(10'000'000 / baud);
}

class SlowLine : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.setPort(5, pty_.devicePath());
    settings_.setModel("PDX-5000");
    store_.checkModel();
  }

  TempSettings settings_;
  PtyPair pty_;
  SettingsStore store_{platformSettings()};
  PadLink link_;
};

TEST_F(SlowLine, AFrameWhoseBytesKeepComingIsTakenWhole) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    int baud;
    std::size_t payload;
    std::chrono::microseconds gap;
    std::uint32_t timeoutMs;
  } cases[] = {
      {"e-money answer at 19200", 19200, 346, lineGap(19200), 100},
      {"e-money answer at 9600", 9600, 346, lineGap(9600), 100},
      {"longest answer at 9600", 9600, 2043, lineGap(9600), 100},
      {"keypad answer, a byte every 20 ms", 38400, 7, milliseconds(20), 100},
      {"keypad answer, a byte every 85 ms", 38400, 7, milliseconds(85), 100},
      {"e-money answer, a byte every 4 ms", 19200, 346, milliseconds(4), 100},
      {"device check reply, a byte every 850 ms", 9600, 1, milliseconds(850), 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(link_.open(padPort(store_, 5), static_cast<std::uint32_t>(c.baud)), LinkStatus::Ok);
    const Bytes frame = frameOf(c.payload);
    {
      const PacedWriter pad(pty_, frame, c.gap);
      const ReceivedFrame got = link_.receiveFrame(c.timeoutMs);
      ASSERT_EQ(got.status, LinkStatus::Ok);
      EXPECT_EQ(got.payload.size(), c.payload);
      EXPECT_TRUE(std::equal(got.payload.begin(), got.payload.end(), frame.begin() + 3));
    }
    link_.close();
  }
}

TEST_F(SlowLine, APadThatStopsMidFrameIsSilenceAfterTheTimeOut) {
  ASSERT_EQ(link_.open(padPort(store_, 5), 19200), LinkStatus::Ok);
  Bytes frame = frameOf(346);
  frame.resize(200);
  const PacedWriter pad(pty_, frame, lineGap(19200));
  const auto started = Clock::now();
  EXPECT_EQ(link_.receiveFrame(100).status, LinkStatus::Timeout);
  // The bytes take about 104 ms; then 100 ms of silence (and one time-out's worth of slack: the
  // port sees bytes short of its wake threshold only when a wait ends).
  EXPECT_LE(msSince(started), 104 + 2 * 100 + 150);
}

}  // namespace
}  // namespace orveka
