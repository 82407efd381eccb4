// orveka_set_wait_limit: every window (here headless: nobody at the PC) and the sign data's wait
// end as cancelled when the customer does not act, with the error line saying so.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"
#include "ui/headless_backend.h"
#include "ui/window_backend.h"

namespace orveka::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPort = 5;

struct Ended {
  int result;
  std::string line;
  long long ms;
};

class WaitLimit : public ::testing::Test {
 protected:
  WaitLimit() {
    settings.setModel("PDX-5000");
    storeTestSignKeys(settings);
    settings.set("Pin-Key", "0123456789ABCDEF");
    settings.setPort(kPort, pad.devicePath());
    ui::installBackend(&ui::headlessBackend());
  }
  ~WaitLimit() override {
    orveka_set_wait_limit(0);
    ui::installBackend(nullptr);
  }

  // The call on a thread of its own; a call that outlives the bound by far is cancelled so
  // that the test ends.
  static Ended run(const std::function<int()>& call) {
    const auto began = Clock::now();
    auto running = std::async(std::launch::async, [&] {
      Ended ended{call(), "", 0};
      char line[256] = {};
      orveka_last_error(line, sizeof line);
      ended.line = line;
      return ended;
    });
    while (running.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      orveka_cancel();
    }
    Ended ended = running.get();
    ended.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
    return ended;
  }

  TempSettings settings;
  sim::PadSimulator pad;
  char out[2048] = {};
  char extra[8] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  std::string bmp = settings.root() + "/signature.bmp";
};

TEST_F(WaitLimit, EveryWindowEndsAsCancelledWhenTheCustomerDoesNotAct) {
  const struct {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"keypad_call", [&] { return keypad_call(kPort, 38400, out); }},
      {"pin_call", [&] { return pin_call("PIN", kPort, 38400, out); }},
      {"keypadpin_call", [&] { return keypadpin_call(kPort, 38400, out); }},
      {"rf_call", [&] { return rf_call(kPort, 38400, "5000", extra, out); }},
      {"CashIC",
       [&] { return CashIC(kPort, 38400, "A", "B", "", "", "", "", "", "", "", "", "00", out); }},
      {"EbAmtBfCheck", [&] { return EbAmtBfCheck(kPort, 38400, out); }},
      {"sign_call",
       [&] { return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }},
  };
  EXPECT_EQ(orveka_set_wait_limit(700), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended ended = run(c.call);
    EXPECT_EQ(ended.result, ORVEKA_CANCELLED);
    EXPECT_EQ(ended.line, "the customer did not act within 0.7 s");
    // Without the bound nobody would end these windows (the signature's own timer: 25 s).
    EXPECT_LT(ended.ms, 5000);
  }
  EXPECT_EQ(orveka_set_wait_limit(0), 700);
}

TEST_F(WaitLimit, TheSignDataWaitEndsAsCancelled) {
  pad.customer().signs(*sim::Signature::builtIn("zigzag"));
  pad.on(0xA2).silent().always();
  // Longer than the window (the strokes and the pen-up second), far shorter than the pad's
  // own 20 s for the sign data.
  orveka_set_wait_limit(5000);
  const Ended ended =
      run([&] { return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); });
  EXPECT_EQ(ended.result, ORVEKA_CANCELLED);
  EXPECT_EQ(ended.line, "the customer did not act within 5 s");
  // Ended in that wait: the pad's 20 s running out would have had the sign data asked for again.
  // That count shows where the call ended; the sign start's does not (a run on a machine
  // loaded 30 deep once sent the start twice).
  const auto asked = pad.waitForFrame(0xA2);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(pad.receivedCount(0xA2), 1u);
  // The pad is brought back to idle as after any cancel.
  const auto frames = pad.received();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().code(), 0xA0);
}

TEST_F(WaitLimit, ZeroRestoresTheUnboundedWaitAndANegativeLimitIsRefused) {
  EXPECT_EQ(orveka_set_wait_limit(300), 0);
  EXPECT_EQ(orveka_set_wait_limit(-1), -1);
  EXPECT_EQ(orveka_set_wait_limit(0), 300);
  pad.customer().typesAndEnters("1234", 1200);
  const Ended ended = run([&] { return keypad_call(kPort, 38400, out); });
  EXPECT_EQ(ended.result, ORVEKA_OK);
  EXPECT_STREQ(out, "1234");
  EXPECT_EQ(ended.line, "");
}

TEST_F(WaitLimit, ACustomerWhoActsInTimeIsNotCancelled) {
  orveka_set_wait_limit(3000);
  pad.customer().typesAndEnters("42", 300);
  const Ended ended = run([&] { return keypad_call(kPort, 38400, out); });
  EXPECT_EQ(ended.result, ORVEKA_OK);
  EXPECT_STREQ(out, "42");
}

}  // namespace
}  // namespace orveka::test
