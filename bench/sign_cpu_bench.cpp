// Process CPU of whole sign_call exchanges against the pad simulator running in a process of its
// own, so that only the library's work (its threads, its waits, its window's loop) is counted.
#include <sys/resource.h>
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
#include "support/sign_keys.h"
#include "ui/window_backend.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kPort = 5;
constexpr int kRuns = 5;
constexpr int kSignsAfterMs = 2000;  // the customer takes the pen a while after the prompt

// The times the process's threads gave up the CPU to wait (each one a wake-up later) and were
// made to give it up.
long contextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A window backend that shows nothing: the figures are the library's, not a toolkit's.
class Headless final : public orveka::ui::WindowBackend {
 public:
  const char* name() const override { return "headless"; }
  std::unique_ptr<orveka::ui::BackendWindow> create(const orveka::ui::DialogTemplate&,
                                                    orveka::ui::DialogInput&) override {
    return std::make_unique<Window>();
  }

 private:
  class Window final : public orveka::ui::BackendWindow {
   public:
    void show() override {}
    void setItemText(int, std::string_view) override {}
    void enableItem(int, bool) override {}
  };
};

// Three strokes of 128 points, each point 5 ms after the last, as a hand writes.
orveka::sim::Signature handwriting() {
  std::vector<orveka::sim::Stroke> strokes;
  for (int row = 0; row < 3; ++row) {
    orveka::sim::Stroke stroke;
    for (int x = 0; x < 128; ++x) {
      stroke.push_back(
          {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(12 + row * 18 + (x / 4) % 8)});
    }
    strokes.push_back(stroke);
  }
  return orveka::sim::Signature::fromStrokes(strokes);
}

// The simulated pad in a child process: it reports its device and serves kRuns signatures, then
// waits for the parent to close the pipe.
[[noreturn]] void servePad(bool paced, int toParent, int fromParent) {
  orveka::sim::SimOptions options;
  // 0: frames whole, as a USB serial adapter hands them over; 38400: byte by byte, as a cable.
  options.pacingBaud = paced ? 38400 : 0;
  orveka::sim::PadSimulator pad(options);
  for (int run = 0; run < kRuns; ++run) pad.customer().signs(handwriting(), kSignsAfterMs);
  const std::string path = pad.devicePath() + "\n";
  if (::write(toParent, path.data(), path.size()) < 0) _exit(1);
  char byte = 0;
  while (::read(fromParent, &byte, 1) > 0) {
  }
  _exit(0);
}

// One round of kRuns signatures; false when a call failed.
bool measure(bool paced) {
  using namespace orveka;
  test::TempSettings settings;
  settings.setModel("PDX-5000");
  test::storeTestSignKeys(settings);
  int padToUs[2];
  int usToPad[2];
  if (::pipe(padToUs) != 0 || ::pipe(usToPad) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    ::close(padToUs[0]);
    ::close(usToPad[1]);
    servePad(paced, padToUs[1], usToPad[0]);
  }
  ::close(padToUs[1]);
  ::close(usToPad[0]);
  std::string path;
  char c = 0;
  while (::read(padToUs[0], &c, 1) == 1 && c != '\n') path.push_back(c);
  if (path.empty()) return false;
  settings.setPort(kPort, path);
  Headless headless;
  ui::installBackend(&headless);
  const std::string bmp = settings.root() + "/bench.bmp";

  std::vector<double> cpuMs;
  std::vector<double> wallMs;
  std::vector<long> switches;
  for (int run = 0; run < kRuns; ++run) {
    char serial[16];
    unsigned char signData[1536];
    unsigned char trailer[32];
    const long switchesBefore = contextSwitches();
    const double cpuBefore = processCpuMs();
    const auto called = Clock::now();
    const int rc = sign_call(kPort, 38400, "12000", serial, signData, trailer, bmp.c_str());
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - called).count();
    const double cpu = processCpuMs() - cpuBefore;
    switches.push_back(contextSwitches() - switchesBefore);
    if (rc <= 0) {
      std::fprintf(stderr, "sign_call returned %d\n", rc);
      return false;
    }
    cpuMs.push_back(cpu);
    wallMs.push_back(wall);
  }
  ui::installBackend(nullptr);
  ::close(usToPad[1]);
  ::waitpid(child, nullptr, 0);

  std::sort(cpuMs.begin(), cpuMs.end());
  std::sort(wallMs.begin(), wallMs.end());
  std::sort(switches.begin(), switches.end());
  const double cpu = cpuMs[cpuMs.size() / 2];
  const double wall = wallMs[wallMs.size() / 2];
  std::printf("sign_call against the simulator in its own process, 384 pen points, %d runs, %s\n",
              kRuns, paced ? "bytes paced at 38400 baud" : "frames whole");
  std::printf("%-48s median %8.3f ms   max %8.3f ms\n", "process CPU per sign_call", cpu,
              cpuMs.back());
  std::printf("%-48s median %8.1f ms\n", "wall time per sign_call", wall);
  std::printf("%-48s median %8ld\n", "context switches per sign_call",
              switches[switches.size() / 2]);
  // The goal is set for the paced line, where the bytes come as a cable brings them.
  std::printf("%-48s %8.3f %%   %s\n", "CPU share of the wall time", 100.0 * cpu / wall,
              paced ? "(goal < 0.1 %)" : "");
  return true;
}

}  // namespace

int main() {
  for (const bool paced : {false, true}) {
    if (!measure(paced)) return 1;
  }
  return 0;
}
