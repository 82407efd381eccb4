// Figures for orveka_cancel outside a window: how long a call takes to return after it, for the
// waits a window does not cover (the device check and the signature's sign-data wait), against
// the pad simulator on a pseudo-terminal. Goal: p99 under 1 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"
#include "support/sign_keys.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kPort = 5;
constexpr int kRuns = 20;

struct Figures {
  double median, p99, max;
};

Figures figuresOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values[values.size() * 99 / 100], values.back()};
}

// Cancels each run `afterMs` after the pad received `code`; the time from orveka_cancel to the
// call's return, or nothing when a run did not end as cancelled.
std::vector<double> cancelToReturn(orveka::sim::PadSimulator& pad, std::uint8_t code, int afterMs,
                                   const std::function<void()>& script,
                                   const std::function<int()>& call) {
  std::vector<double> figures;
  for (int i = 0; i < kRuns; ++i) {
    pad.clearRecords();
    script();
    auto running = std::async(std::launch::async, call);
    // A loaded machine can take a while to sign: the frame is awaited generously.
    const auto frame = pad.waitForFrame(code, 1, std::chrono::seconds(20));
    if (!frame) {
      std::fprintf(stderr, "run %d: no frame 0x%02X from the library\n", i, code);
      running.get();
      return {};
    }
    std::this_thread::sleep_until(frame->at + std::chrono::milliseconds(afterMs));
    const auto cancelled = Clock::now();
    const int reached = orveka_cancel();
    const int result = running.get();
    figures.push_back(std::chrono::duration<double, std::milli>(Clock::now() - cancelled).count());
    if (reached != 1 || result != ORVEKA_CANCELLED) {
      std::fprintf(stderr, "run %d: orveka_cancel %d, the call %d\n", i, reached, result);
      return {};
    }
  }
  return figures;
}

bool print(const char* what, const std::vector<double>& values) {
  if (values.empty()) {
    std::printf("%-44s did not end as cancelled\n", what);
    return false;
  }
  const Figures f = figuresOf(values);
  std::printf("%-44s median %6.2f ms   p99 %6.2f ms   max %6.2f ms   (goal: p99 < 1 ms)\n", what,
              f.median, f.p99, f.max);
  return true;
}

}  // namespace

int main() {
  using namespace orveka;
  test::TempSettings settings;
  settings.setModel("PDX-5020");
  test::storeTestSignKeys(settings);
  sim::PadSimulator pad;
  settings.setPort(kPort, pad.devicePath());
  // The operator does nothing: the windows end by the pad (the pen-up timer) or the cancel.
  test::ScriptedOperator op;
  char out[64] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  const std::string bmp = settings.root() + "/sign.bmp";

  std::printf("orveka_cancel to the call's return, %d runs each:\n", kRuns);
  const bool checkOk = print("device check (pad silent, keypad_call)",
                             cancelToReturn(
                                 pad, 0xA0, 400, [&] { pad.on(0xA0).silent(); },
                                 [&] { return keypad_call(kPort, 38400, out); }));
  const bool signOk = print(
      "sign-data wait (pad silent, sign_call)",
      cancelToReturn(
          pad, 0xA2, 500,
          [&] {
            pad.on(0xA2).silent();
            pad.customer().signs(*sim::Signature::builtIn("zigzag"), 100);
          },
          [&] { return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }));
  return checkOk && signOk ? 0 : 1;
}
