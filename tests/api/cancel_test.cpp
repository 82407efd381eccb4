// orveka_cancel from another thread: it ends every wait of a call that may be given up (-5), and
// leaves a window-less e-money exchange alone once its request is on the pad.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"
#include "support/sign_keys.h"

namespace orveka::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kPort = 5;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class CancelFromAnotherThread : public ::testing::Test {
 protected:
  CancelFromAnotherThread() {
    settings.setModel("PDX-5020");  // the device check and the sign data wait pause first
    storeTestSignKeys(settings);
    settings.set("Pin-Key", "0123456789ABCDEF");
  }

  struct Case {
    const char* name;
    std::uint8_t waitFor;  // orveka_cancel right after the pad received this frame
    int cancelAfterMs;
    std::function<void(sim::PadSimulator&)> script;
    std::function<int()> call;
    std::uint8_t neverSent;  // a request the cancelled call must not send; 0: none
    int windows = 0;         // windows shown before the wait that is cancelled
  };

  void runCase(const Case& c) {
    SCOPED_TRACE(c.name);
    sim::PadSimulator pad;
    settings.setPort(kPort, pad.devicePath());
    if (c.script) c.script(pad);
    const int windowsBefore = op.windowsShown();
    auto call = std::async(std::launch::async, [&] {
      const int result = c.call();
      char reason[256] = {};
      orveka_last_error(reason, sizeof reason);
      return std::make_pair(result, std::string(reason));
    });
    const auto frame = pad.waitForFrame(c.waitFor);
    ASSERT_TRUE(frame.has_value());
    std::this_thread::sleep_until(frame->at + std::chrono::milliseconds(c.cancelAfterMs));
    const auto cancelled = Clock::now();
    EXPECT_EQ(orveka_cancel(), 1);
    ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Far less than the wait it cut short (bench/cancel_bench.cpp measures it).
    EXPECT_LT(msSince(cancelled), 300);
    const auto [result, reason] = call.get();
    EXPECT_EQ(result, ORVEKA_CANCELLED);
    EXPECT_NE(reason.find("cancelled on the PC"), std::string::npos) << reason;
    EXPECT_EQ(op.windowsShown(), windowsBefore + c.windows);
    if (c.neverSent != 0) {
      EXPECT_EQ(pad.receivedCount(c.neverSent), 0u);
    }
    EXPECT_EQ(orveka_cancel(), 0);  // nothing left to cancel
  }

  TempSettings settings;
  ScriptedOperator op;
  char out[2048] = {};
  char extra[8] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  std::string bmp = settings.root() + "/sign.bmp";
};

TEST_F(CancelFromAnotherThread, EndsEveryWaitThatMayBeGivenUp) {
  const auto sign = [&] {
    return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str());
  };
  const Case cases[] = {
      {"device check, in its pause", 0xA0, 50, nullptr,
       [&] { return keypad_call(kPort, 38400, out); }, 0xA3},
      {"device check, waiting for the reply", 0xA0, 400,
       [](sim::PadSimulator& p) { p.on(0xA0).silent(); },
       [&] { return keypad_call(kPort, 38400, out); }, 0xA3},
      {"device check of an e-money request", 0xA0, 400,
       [](sim::PadSimulator& p) { p.on(0xA0).silent(); },
       [&] { return EbTermInstal(kPort, 38400, "1", out); }, 0xE1},
      {"sign start", 0xA1, 10, nullptr, sign, 0xA2},
      {"sign data", 0xA2, 100,
       [](sim::PadSimulator& p) {
         p.on(0xA2).silent();
         p.customer().signs(*sim::Signature::builtIn("zigzag"), 100);
       },
       sign, 0, 1},
      {"customer number request", 0xA3, 10, nullptr, [&] { return keypad_call(kPort, 38400, out); },
       0},
      {"PIN request", 0xA4, 10, nullptr, [&] { return pin_call("5000", kPort, 38400, out); }, 0},
      {"card read request", 0xC1, 10, nullptr,
       [&] { return rf_call(kPort, 38400, "5000", extra, out); }, 0},
      {"e-money card payment request", 0xE5, 10, nullptr,
       [&] {
         return EbTransApp(kPort, 38400, "F3x", "0123456789ABCDEFGHIJ", "1", "5000", "TENBYTES10",
                           "FOURTEENBYTES!", out);
       },
       0},
  };
  for (const Case& c : cases) runCase(c);
}

TEST_F(CancelFromAnotherThread, LeavesAWindowlessEmoneyExchangeWhoseRequestIsOnThePad) {
  sim::PadSimulator pad;
  settings.setPort(kPort, pad.devicePath());
  pad.on(0xE1).answerAfter(600);
  char answer[400] = {};
  auto call =
      std::async(std::launch::async, [&] { return EbTermInstal(kPort, 38400, "1", answer); });
  ASSERT_TRUE(pad.waitForFrame(0xE1).has_value());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(orveka_cancel(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(call.get(), ORVEKA_OK);  // the pad's answer was taken
}

}  // namespace
}  // namespace orveka::test
