// Figures for the pad link on a pseudo-terminal: the cost of a device check against a pad that
// answers at once, and the CPU the process burns while a receive waits on a silent line.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "link/pad_link.h"
#include "settings/port_resolution.h"
#include "settings/settings_store.h"
#include "support/pty_pair.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuMs(clockid_t clock) {
  timespec ts{};
  ::clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Answers every 8-byte device check frame with ACK as soon as it is complete.
void instantPad(const orveka::test::PtyPair& pty, const std::atomic<bool>& stop) {
  const std::uint8_t ack[] = {0x02, 0x00, 0x02, 0x06, 0x03, 0x07};
  std::size_t pending = 0;
  while (!stop) {
    pollfd in{pty.masterFd(), POLLIN, 0};
    if (::poll(&in, 1, 20) <= 0) continue;
    std::uint8_t chunk[256];
    const ssize_t n = ::read(pty.masterFd(), chunk, sizeof chunk);
    if (n <= 0) continue;
    pending += static_cast<std::size_t>(n);
    for (; pending >= 8; pending -= 8) {
      if (::write(pty.masterFd(), ack, sizeof ack) != static_cast<ssize_t>(sizeof ack)) return;
    }
  }
}

}  // namespace

int main() {
  using namespace orveka;
  test::TempSettings settings;
  test::PtyPair pty;
  settings.setPort(5, pty.devicePath());
  settings.setModel("PDX-5000");
  SettingsStore store(platformSettings());
  store.checkModel();

  std::atomic<bool> stop{false};
  std::thread pad(instantPad, std::cref(pty), std::cref(stop));
  PadLink link;
  constexpr int kRuns = 30;
  std::vector<double> times;
  int failures = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    if (link.open(padPort(store, 5), 38400) != LinkStatus::Ok ||
        link.deviceCheck() != LinkStatus::Ok)
      ++failures;
    link.close();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  stop = true;
  pad.join();
  std::sort(times.begin(), times.end());
  // 14 bytes (8 out, 6 back) at 38400 baud, 10 bits a byte; the drain before the check waits up
  // to 100 ms for stale input on a quiet line.
  constexpr double kLineMs = 14 * 10 * 1000.0 / 38400;
  constexpr double kDrainMs = 100.0;
  const double median = times[times.size() / 2];
  std::printf("device check (PDX-5000, instant pad, %d runs, %d failed)\n", kRuns, failures);
  std::printf("  open + device check + close: median %.2f ms, min %.2f ms, max %.2f ms\n", median,
              times.front(), times.back());
  std::printf(
      "  beyond the 100 ms drain wait: %.2f ms (a real 38400 line needs %.2f ms for the "
      "bytes; a pty carries them at once)\n",
      median - kDrainMs, kLineMs);

  if (link.open(padPort(store, 5), 38400) != LinkStatus::Ok) return 1;
  const double processBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
  const auto start = Clock::now();
  const LinkStatus status = link.receiveFrame(3000).status;
  const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
  link.close();
  std::printf("silent pad: receive waited %.0f ms (status %d), process CPU %.3f ms\n", waited,
              static_cast<int>(status), cpu);
  return failures == 0 ? 0 : 1;
}
