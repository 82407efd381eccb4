// Figures for the card and e-money calls against the simulated pad on a pseudo-terminal: how long
// each window-less call takes when the pad answers as a well-behaved one does (the protocol's fixed
// waits dominate), and how long a card window takes to return once the operator cancels.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kPort = 5;
constexpr int kRuns = 7;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void timeCall(const char* name, const std::function<int()>& call) {
  std::vector<double> times;
  int result = 0;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = Clock::now();
    result = call();
    times.push_back(msBetween(start, Clock::now()));
  }
  std::printf("%-38s result %2d   median %7.1f ms   (min %7.1f, max %7.1f)\n", name, result,
              median(times), *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()));
}

// From the operator's cancel to the call's return, with the reader waiting on a silent pad; the
// closing device check's input drain (up to 100 ms) is part of it.
void timeCancel(const char* name, orveka::test::ScriptedOperator& op, int templateId,
                const std::function<int()>& call) {
  std::vector<double> times;
  int result = 0;
  for (int i = 0; i < kRuns; ++i) {
    auto pending = std::async(std::launch::async, call);
    if (!op.waitForWindow(templateId)) {
      std::printf("%s: no window\n", name);
      return;
    }
    const auto start = Clock::now();
    op.pressKey(27);
    result = pending.get();
    times.push_back(msBetween(start, Clock::now()));
  }
  std::printf("%-38s result %2d   median %7.1f ms   (min %7.1f, max %7.1f)\n", name, result,
              median(times), *std::min_element(times.begin(), times.end()),
              *std::max_element(times.begin(), times.end()));
}

}  // namespace

int main() {
  using namespace orveka;
  test::TempSettings settings;
  settings.setModel("PDX-5000");
  sim::PadSimulator pad;
  settings.setPort(kPort, pad.devicePath());
  test::ScriptedOperator op;
  char answer[400];
  char type[2];
  const std::string picture = settings.root() + "/qr.bmp";
  std::FILE* file = std::fopen(picture.c_str(), "wb");
  if (file != nullptr) {
    const std::vector<unsigned char> bytes(1086, 0x55);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  std::printf("window-less calls, well-behaved pad, %d runs each\n", kRuns);
  timeCall("EbTermInstal (0xF1 after 300 ms)",
           [&] { return EbTermInstal(kPort, 38400, "1", answer); });
  timeCall("EbIssuerInfoBody (0xF2 after 200 ms)",
           [&] { return EbIssuerInfoBody(kPort, 38400, "1", answer); });
  timeCall("EbIssuerLimit (0xF3 after 150 ms)",
           [&] { return EbIssuerLimit(kPort, 38400, "12", answer); });
  timeCall("EbBeforeTransApp (0x7E after 50 ms)",
           [&] { return EbBeforeTransApp(kPort, 38400, type, answer); });
  timeCall("ResEbTermInstal (ACK at once)", [&] { return ResEbTermInstal(kPort, 38400, "text"); });
  timeCall("qrcode_call (1086-byte picture)",
           [&] { return qrcode_call(kPort, 38400, "12", picture.c_str()); });

  std::printf("\ncard windows: operator's Esc to return, pad silent, %d runs each\n", kRuns);
  timeCancel("rf_call (300 ms reader)", op, 4013,
             [&] { return rf_call(kPort, 38400, "1000", type, answer); });
  timeCancel("EbTransCan (500 ms reader)", op, 4012,
             [&] { return EbTransCan(kPort, 38400, "T", "1000", answer); });
  timeCancel("CashIC (100 ms reader)", op, 4014, [&] {
    return CashIC(kPort, 38400, "1", "2", "", "", "", "", "", "", "", "", "00", answer);
  });
  return 0;
}
