// Figures for the caller's event handler: how long after a pen frame's last byte is on the line
// the handler has its PEN event (targets: median under 1 ms, p99 under 5 ms), and the CPU a
// sign_call costs with a handler and without (target: under 0.01 % more), against the pad
// simulator on a pseudo-terminal. The CPU is the whole process's, the simulated pad included.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"
#include "support/sign_keys.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kPort = 5;
constexpr int kSignatures = 10;

struct Arrivals {
  std::mutex mutex;
  std::vector<Clock::time_point> pen;  // when the handler had each pen event
};

void ORVEKA_CALL onEvent(const OrvekaEvent* event, void* context) {
  if (event->kind != ORVEKA_EVENT_PEN && event->kind != ORVEKA_EVENT_PEN_UP) return;
  const auto now = Clock::now();
  auto* arrivals = static_cast<Arrivals*>(context);
  const std::lock_guard lock(arrivals->mutex);
  arrivals->pen.push_back(now);
}

// Three strokes of 60 points.
orveka::sim::Signature signature() {
  std::vector<orveka::sim::Stroke> strokes;
  for (int s = 0; s < 3; ++s) {
    orveka::sim::Stroke stroke;
    for (int i = 0; i < 60; ++i) {
      stroke.push_back(
          {static_cast<std::uint8_t>(2 + 2 * i), static_cast<std::uint8_t>(6 + 18 * s + (i % 10))});
    }
    strokes.push_back(stroke);
  }
  return orveka::sim::Signature::fromStrokes(strokes);
}

double cpuMs() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
  };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double at(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

}  // namespace

int main() {
  using namespace orveka;
  test::TempSettings settings;
  settings.setModel("PDX-5000");  // one frame per pen point
  test::storeTestSignKeys(settings);
  sim::PadSimulator pad;
  settings.setPort(kPort, pad.devicePath());
  // Nobody at the PC: the pen-up timer confirms. EVENT_BENCH_WINDOWS=1 shows the platform's
  // windows instead (GTK on a display), whose redraws are then part of the figures.
  std::optional<test::ScriptedOperator> op;
  if (std::getenv("EVENT_BENCH_WINDOWS") == nullptr) op.emplace();
  char serial[64] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  const std::string bmp = settings.root() + "/sign.bmp";
  const sim::Signature drawn = signature();
  const auto signOnce = [&] {
    pad.clearRecords();
    pad.customer().signs(drawn, 100);
    return sign_call(kPort, 38400, "5000", serial, signData, trailer, bmp.c_str());
  };

  // The CPU of a sign_call without a handler, then with one.
  double cpuWithout = 0;
  for (int i = 0; i < kSignatures; ++i) {
    const double before = cpuMs();
    if (signOnce() <= 0) {
      std::fprintf(stderr, "sign_call without a handler failed\n");
      return 1;
    }
    cpuWithout += cpuMs() - before;
  }

  Arrivals arrivals;
  orveka_set_event_handler(onEvent, &arrivals);
  std::vector<double> latencies;
  double cpuWith = 0;
  const auto began = Clock::now();
  for (int i = 0; i < kSignatures; ++i) {
    {
      const std::lock_guard lock(arrivals.mutex);
      arrivals.pen.clear();
    }
    const double before = cpuMs();
    if (signOnce() <= 0) {
      std::fprintf(stderr, "sign_call with a handler failed\n");
      return 1;
    }
    cpuWith += cpuMs() - before;
    std::vector<Clock::time_point> sent;
    for (const sim::RecordedFrame& frame : pad.sent()) {
      if (frame.isPen()) sent.push_back(frame.at);
    }
    const std::lock_guard lock(arrivals.mutex);
    if (sent.size() != arrivals.pen.size()) {
      std::fprintf(stderr, "the pad sent %zu pen frames, the handler had %zu\n", sent.size(),
                   arrivals.pen.size());
      return 1;
    }
    for (std::size_t p = 0; p < sent.size(); ++p) {
      latencies.push_back(
          std::chrono::duration<double, std::milli>(arrivals.pen[p] - sent[p]).count());
    }
  }
  orveka_set_event_handler(nullptr, nullptr);
  const double callMs =
      std::chrono::duration<double, std::milli>(Clock::now() - began).count() / kSignatures;

  std::printf("pen frame on the line -> handler called, %zu points in %d signatures:\n",
              latencies.size(), kSignatures);
  std::printf("  median %6.3f ms   p99 %6.3f ms   max %6.3f ms   (targets: < 1 ms, < 5 ms)\n",
              at(latencies, 0.5), at(latencies, 0.99), at(latencies, 1.0));
  std::printf(
      "CPU per sign_call (process, pad simulator included): without a handler %.2f ms, "
      "with one %.2f ms (%+.3f %%; target < 0.01 %% more)\n",
      cpuWithout / kSignatures, cpuWith / kSignatures, 100.0 * (cpuWith - cpuWithout) / cpuWithout);
  std::printf("  the difference per call is %.4f %% of one core over the call's %.0f ms\n",
              100.0 * (cpuWith - cpuWithout) / kSignatures / callMs, callMs);
  return 0;
}
