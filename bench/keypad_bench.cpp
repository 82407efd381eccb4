// Figures for keypad entry over the pad simulator: how long a call takes to return after the
// pad's last answer byte, beyond the closing device check's own time (measured on its own against
// the same pad), and after orveka_cancel.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

#include "OrvekaSignPad.h"
#include "link/pad_link.h"
#include "settings/port_resolution.h"
#include "settings/settings_backend.h"
#include "settings/settings_store.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "ui/headless_backend.h"
#include "ui/window_backend.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kPort = 5;
constexpr int kRuns = 20;

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
  double median, p99, max;
};

Figures figuresOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values[values.size() * 99 / 100], values.back()};
}

void print(const char* what, const Figures& f, const char* goal = "") {
  std::printf("%-52s median %7.2f ms   p99 %7.2f ms   max %7.2f ms   %s\n", what, f.median, f.p99,
              f.max, goal);
}

}  // namespace

int main() {
  using namespace orveka;
  test::TempSettings settings;
  settings.setModel("PDX-5000");
  sim::PadSimulator pad;
  settings.setPort(kPort, pad.devicePath());
  ui::installBackend(&ui::headlessBackend());

  // The closing device check on its own: drain, 0xA0, the pad's ACK.
  std::vector<double> checks;
  {
    SettingsStore store(platformSettings());
    store.checkModel();
    PadLink link;
    for (int i = 0; i < kRuns; ++i) {
      link.open(padPort(store, kPort), 38400);
      const auto start = Clock::now();
      link.deviceCheck();
      link.close();
      checks.push_back(ms(Clock::now() - start));
    }
  }
  const Figures check = figuresOf(checks);

  std::vector<double> afterAnswer;
  for (int i = 0; i < kRuns; ++i) {
    pad.clearRecords();
    pad.customer().typesAndEnters("1234567890", 150);
    char result[40] = {};
    const int rc = keypad_call(kPort, 38400, result);
    const auto returned = Clock::now();
    const auto answer = pad.waitForSent(0xB3, 1, std::chrono::milliseconds(0));
    if (rc != 0 || !answer) {
      std::fprintf(stderr, "keypad_call returned %d\n", rc);
      return 1;
    }
    afterAnswer.push_back(ms(returned - answer->at) - check.median);
  }

  std::vector<double> afterCancel;
  for (int i = 0; i < kRuns; ++i) {
    char result[40] = {};
    auto call = std::async(std::launch::async, [&] { return keypad_call(kPort, 38400, result); });
    Clock::time_point cancelled;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      cancelled = Clock::now();
    } while (orveka_cancel() == 0);
    const int rc = call.get();
    const auto returned = Clock::now();
    if (rc != -5) {
      std::fprintf(stderr, "keypad_call returned %d after the cancel\n", rc);
      return 1;
    }
    // The cancel ends the closing device check too: nothing of it is left to take off.
    afterCancel.push_back(ms(returned - cancelled));
  }

  std::printf("keypad_call over a pseudo-terminal, %d runs each\n", kRuns);
  print("closing device check on its own", check);
  print("last answer byte -> return, beyond the device check", figuresOf(afterAnswer));
  print("orveka_cancel -> return", figuresOf(afterCancel), "(goal: p99 < 1 ms)");
  ui::installBackend(nullptr);
  return 0;
}
