// Process CPU of keypad_call while the customer takes 3 s to type, against the pad simulator in a
// process of its own, so that only the library's idle waits (its threads, its window's loop) are
// counted. The figure is printed with its goal beside it.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "ui/headless_backend.h"
#include "ui/window_backend.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kPort = 5;
constexpr int kRuns = 5;
constexpr int kTypesAfterMs = 3000;
constexpr double kGoalPercent = 0.05;

// Sums user and system time over all threads of the calling process; the forked pad's time is not
// in it.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs in the child and never returns to main. One entry per run is scripted before the path goes
// out, because the parent cannot reach this simulator afterwards.
[[noreturn]] void servePad(int toParent, int fromParent) {
  orveka::sim::PadSimulator pad;
  for (int run = 0; run < kRuns; ++run) pad.customer().typesAndEnters("1234", kTypesAfterMs);
  const std::string path = pad.devicePath() + "\n";
  if (::write(toParent, path.data(), path.size()) < 0) _exit(1);
  char byte = 0;
  // Nothing is ever written to this pipe: the read blocks, keeping the pad alive, until the
  // parent's end closes, by its close() or its exit.
  while (::read(fromParent, &byte, 1) > 0) {
  }
  _exit(0);
}

}  // namespace

int main() {
  using namespace orveka;
  test::TempSettings settings;
  settings.setModel("PDX-5000");
  int padToUs[2];
  int usToPad[2];
  if (::pipe(padToUs) != 0 || ::pipe(usToPad) != 0) return 1;
  const pid_t child = ::fork();
  if (child < 0) return 1;
  // The child must drop its own copy of usToPad's write end, or its read would never see end of
  // file and the parent's waitpid would hang.
  if (child == 0) {
    ::close(padToUs[0]);
    ::close(usToPad[1]);
    servePad(padToUs[1], usToPad[0]);
  }
  ::close(padToUs[1]);
  ::close(usToPad[0]);
  // The path ends at the newline; a child that dies first gives end of file and an empty path.
  std::string path;
  char c = 0;
  while (::read(padToUs[0], &c, 1) == 1 && c != '\n') path.push_back(c);
  if (path.empty()) return 1;
  settings.setPort(kPort, path);
  ui::installBackend(&ui::headlessBackend());

  std::vector<double> shares;
  std::vector<double> cpus;
  for (int run = 0; run < kRuns; ++run) {
    char result[40] = {};
    const double cpuBefore = processCpuMs();
    const auto called = Clock::now();
    const int rc = keypad_call(kPort, 38400, result);
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - called).count();
    const double cpu = processCpuMs() - cpuBefore;
    if (rc != 0) {
      std::fprintf(stderr, "keypad_call returned %d\n", rc);
      return 1;
    }
    cpus.push_back(cpu);
    // Share of one core: 1.5 ms of CPU over a 3000 ms call gives 0.05 %, just at the goal.
    shares.push_back(100.0 * cpu / wall);
  }
  ui::installBackend(nullptr);
  ::close(usToPad[1]);
  ::waitpid(child, nullptr, 0);
  std::sort(shares.begin(), shares.end());
  std::sort(cpus.begin(), cpus.end());
  std::printf("keypad_call, the customer types after %d ms, pad in its own process, %d runs\n",
              kTypesAfterMs, kRuns);
  // With five sorted runs, index 5 / 2 = 2 is the middle one.
  std::printf("%-48s median %8.3f ms\n", "process CPU per keypad_call", cpus[cpus.size() / 2]);
  std::printf("%-48s median %8.3f %%   max %8.3f %%   (goal < %.2f %%)\n",
              "CPU share of the wall time", shares[shares.size() / 2], shares.back(), kGoalPercent);
  // A missed goal still exits with 0.
  return 0;
}
