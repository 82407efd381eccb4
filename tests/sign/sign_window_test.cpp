// The signature window over the pad simulator: the ways it ends, asking again, the pad's cancel
// after confirming, and the time-outs.
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "sign/sign_call_fixture.h"
#include "sign/sign_window.h"
#include "support/sim_fixture.h"

namespace orveka::test {
namespace {

constexpr int kWindow = orveka::SignWindow::kTemplateId;
constexpr std::uint8_t kStart = 0xA7;  // the fixture's pad is a PDX-5000

// Polls every 5 ms and gives up once the time has passed. The condition is tried before the clock
// is read, so it runs at least once even with a zero time-out.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

using SignWindow = SignCall;

TEST_F(SignWindow, CancelOnThePcGivesMinus5WithNothingWritten) {
  const std::function<bool(ScriptedOperator&)> cancels[] = {
      [](ScriptedOperator& o) { return o.press(ui::kIdCancel); },
      [](ScriptedOperator& o) { return o.pressKey(ui::kVkEscape); },
      [](ScriptedOperator& o) { return o.close(); },
      [](ScriptedOperator&) { return orveka_cancel() == 1; },
  };
  for (const auto& cancel : cancels) {
    usePad("PDX-5000");
    auto result = start();
    ASSERT_TRUE(op.waitForWindow(kWindow));
    EXPECT_TRUE(cancel(op));
    EXPECT_EQ(result.get(), -5);
    EXPECT_TRUE(out.untouched());
    EXPECT_FALSE(std::filesystem::exists(bmpPath));
    // The closing check of a cancelled call is written without waiting for the pad's reply.
    EXPECT_TRUE(endedWithDeviceCheck());
    EXPECT_EQ(receivedCodes(), (Bytes{kDeviceCheck, kStart, kDeviceCheck}));
    EXPECT_TRUE(theApp().sign.window().readerIdle());
  }
}

TEST_F(SignWindow, RetryStartsOverWithAFreshDeviceCheckAndAClearWindow) {
  sim::SimOptions slow;
  // Thirty milliseconds between pen points leave time to press the button before the signature is
  // complete.
  slow.penGapMs = 30;
  usePad("PDX-5000", slow);
  pad->customer().signs(*sim::Signature::builtIn("zigzag"));
  struct AtOpen {
    int retryRequested;
    bool blank;
    bool okEnabled;
  };
  std::mutex mutex;
  std::vector<AtOpen> opened;
  // Records the state as each window opens, so leftovers from the first round, be it the retry
  // flag, ink or an enabled confirm button, would show up in the second entry. The test body reads
  // the list too, hence the lock.
  op.onShow([&] {
    const std::lock_guard lock(mutex);
    opened.push_back({theApp().sign.window().retryRequested.load(),
                      theApp().sign.window().canvasSnapshot().empty(), op.enabled(ui::kIdOk)});
  });
  auto result = start();
  ASSERT_TRUE(op.waitForWindow(kWindow));
  // Ink enables the confirm button; the operator asks again in the middle of the signature.
  ASSERT_TRUE(waitUntil([&] { return op.enabled(ui::kIdOk); }));
  EXPECT_FALSE(theApp().sign.window().canvasSnapshot().empty());
  EXPECT_TRUE(op.press(orveka::SignWindow::kRetryButton));
  // The second signature is queued after the second start request has come in, so it answers the
  // repeat and not the round being given up.
  ASSERT_TRUE(pad->waitForFrame(kStart, 2).has_value());
  const sim::Signature second = *sim::Signature::builtIn("loop");
  pad->customer().signs(second, 100);

  const int length = result.get();

  EXPECT_GT(length, 0);
  EXPECT_EQ(receivedCodes(),
            (Bytes{kDeviceCheck, kStart, kDeviceCheck, kStart, kSignData, kEndCode, kDeviceCheck}));
  EXPECT_EQ(bmpFile(), bmpOf(second.picture()));
  const std::lock_guard lock(mutex);
  ASSERT_EQ(opened.size(), 2u);
  for (const AtOpen& at : opened) {
    EXPECT_EQ(at.retryRequested, 0);
    EXPECT_TRUE(at.blank);
    EXPECT_FALSE(at.okEnabled);
  }
}

TEST_F(SignWindow, EscFromThePadAfterConfirmingStartsTheSignatureOver) {
  // The ESC rule serves one sign data request; the request of the second round gets the pad's own
  // answer.
  pad->on(kSignData).esc();
  pad->customer().signs(*sim::Signature::builtIn("zigzag"));
  const sim::Signature second = *sim::Signature::builtIn("initials");
  pad->customer().signs(second);

  const int length = call();

  EXPECT_GT(length, 0);
  // No end code after the pad's ESC; the reset's device check, then the repeat's.
  EXPECT_EQ(receivedCodes(), (Bytes{kDeviceCheck, kStart, kSignData, kDeviceCheck, kDeviceCheck,
                                    kStart, kSignData, kEndCode, kDeviceCheck}));
  EXPECT_EQ(op.windowsShown(), 2);
  EXPECT_EQ(bmpFile(), bmpOf(second.picture()));
}

// A pad that spoils every answer to the sign data request (a cable that corrupts them): the
// customer signs each time, and the third spoilt answer in a row ends the call.
TEST_F(SignWindow, SignDataSpoiltThreeTimesInARowEndsTheCallWithMinus3) {
  struct Case {
    const char* name;
    std::function<void(sim::PadSimulator&)> spoil;
  };
  const Case cases[] = {
      {"bad check byte", [](sim::PadSimulator& p) { p.on(kSignData).badCheck().always(); }},
      {"lying length", [](sim::PadSimulator& p) { p.on(kSignData).lyingLength(-3).always(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    usePad("PDX-5000");
    c.spoil(*pad);
    sim::CustomerAction signsEveryTime;
    signsEveryTime.kind = sim::CustomerAction::Kind::Sign;
    signsEveryTime.signature = *sim::Signature::builtIn("zigzag");
    signsEveryTime.delayMs = 100;
    signsEveryTime.repeat = true;
    pad->addCustomerAction(signsEveryTime);
    const int windowsBefore = op.windowsShown();
    const auto started = std::chrono::steady_clock::now();

    // The error line is the calling thread's: read it there.
    std::string line;
    auto result = std::async(std::launch::async, [&] {
      const int ended = call();
      std::array<char, 200> text{};
      orveka_last_error(text.data(), static_cast<int>(text.size()));
      line = text.data();
      return ended;
    });
    // Each round is a signature and a second of pen-up wait; without a cap it never ends.
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      orveka_cancel();
      result.wait();
      ADD_FAILURE() << "still asking after 30 s, " << pad->receivedCount(kStart) << " sign starts";
      continue;
    }

    EXPECT_EQ(result.get(), -3);
    EXPECT_LT(msSince(started), 20000);
    EXPECT_EQ(pad->receivedCount(kStart), 3u);
    EXPECT_EQ(op.windowsShown() - windowsBefore, 3);
    EXPECT_EQ(pad->receivedCount(kSignData), 9u);  // three requests a signature
    EXPECT_TRUE(endedWithDeviceCheck());
    EXPECT_EQ(out.signDataBytes(1), Bytes{SignOutputs::kMark});
    EXPECT_FALSE(std::filesystem::exists(bmpPath));
    EXPECT_EQ(line,
              "the pad's sign data was bad 3 times in a row (the customer was asked to sign 3 "
              "times)");
  }
}

// A window system slow to make the window: the customer signs before it is up. The strokes
// still show, and the pen-up still confirms, as the window sets itself up before the pen is read.
TEST_F(SignWindow, AWindowSlowToOpenShowsWhatWasSignedMeanwhileAndIsConfirmed) {
  op.delayCreation(1000);
  pad->customer().signs(*sim::Signature::builtIn("initials"), 100);
  EXPECT_GT(call(), 0);
  EXPECT_EQ(bmpFile(), bmpOf(pad->lastSignaturePicture()));
  EXPECT_EQ(receivedCodes(), (Bytes{kDeviceCheck, kStart, kSignData, kEndCode, kDeviceCheck}));
  const SignCanvas canvas = theApp().sign.window().canvasSnapshot();
  int inkLeftOut = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      if (canvas.ink(x, y) != sim::hasInk(pad->lastSignaturePicture(), x, y)) ++inkLeftOut;
    }
  }
  EXPECT_EQ(inkLeftOut, 0);
}

TEST_F(SignWindow, WithNobodySigningTheWindowCancelsItselfAfter25Seconds) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(call(), -5);
  const long long took = msSince(started);
  EXPECT_GE(took, 25000);
  EXPECT_LT(took, 28000);
  // The customer's absence, said as such: no cancel was made on the PC.
  EXPECT_EQ(orveka_last_reason(), ORVEKA_REASON_CUSTOMER_ABSENT);
  char line[128] = {};
  orveka_last_error(line, sizeof line);
  EXPECT_STREQ(line, "nobody signed within 25 s");
  EXPECT_TRUE(out.untouched());
  EXPECT_EQ(receivedCodes(), (Bytes{kDeviceCheck, kStart, kDeviceCheck}));
}

TEST_F(SignWindow, ALineThatDiesInTheMiddleOfAStrokeEndsTheCallAndTheNextCallWorks) {
  sim::SimOptions slow;
  slow.penGapMs = 40;
  usePad("PDX-5000", slow);
  pad->customer().signs(*sim::Signature::builtIn("loop"));
  auto result = start();
  // Waits until three 0xB1 frames have gone out, so the line is known to drop after the stroke has
  // begun and, at 40 ms a point, before it ends.
  ASSERT_TRUE(pad->waitForSent(0xB1, 3).has_value());
  const auto dropped = std::chrono::steady_clock::now();
  pad->dropLine();

  // The call ends with the line, not with the no-signature timer.
  EXPECT_EQ(result.get(), -1);
  EXPECT_LT(msSince(dropped), 100);
  EXPECT_TRUE(out.untouched());
  EXPECT_TRUE(theApp().sign.window().readerIdle());

  usePad("PDX-5000");
  // Fresh outputs and a fresh pad, so nothing from the failed call can satisfy the checks below.
  out = SignOutputs();
  pad->customer().signs(*sim::Signature::builtIn("zigzag"));
  EXPECT_GT(call(), 0);
  EXPECT_EQ(bmpFile(), bmpOf(pad->lastSignaturePicture()));
}

}  // namespace
}  // namespace orveka::test

namespace orveka::test {
namespace {

// No window at all: the pad's pen-up timer ends the capture, and orveka_cancel ends it as Esc.
TEST(HeadlessSignature, EndsByThePadsPenUpAndByOrvekaCancel) {
  ::setenv("ORVEKA_UI", "headless", 1);
  ui::installBackend(nullptr);
  TempSettings settings;
  settings.setModel("PDX-5000");
  storeTestSignKeys(settings);
  sim::PadSimulator pad;
  settings.setPort(kSignPort, pad.devicePath());
  const std::string bmp = settings.root() + "/headless.bmp";
  SignOutputs out;
  const auto signCall = [&] {
    return sign_call(kSignPort, 38400, "100", out.serial.data(), out.signData.data(),
                     out.trailer.data(), bmp.c_str());
  };

  pad.customer().signs(*sim::Signature::builtIn("initials"));
  EXPECT_GT(signCall(), 0);
  EXPECT_EQ(fileBytes(bmp), bmpOf(pad.lastSignaturePicture()));

  auto cancelled = std::async(std::launch::async, signCall);
  // The pad's count includes the start request of the first call, so the second one marks this
  // call's capture.
  ASSERT_TRUE(pad.waitForFrame(kStart, 2).has_value());
  // A cancel counts when orveka_cancel returns 1; it is repeated until then, since the call may
  // not be ready to take it at the first try.
  ASSERT_TRUE(waitUntil([] { return orveka_cancel() == 1; }));
  EXPECT_EQ(cancelled.get(), -5);
}

}  // namespace
}  // namespace orveka::test
