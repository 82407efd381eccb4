// The keypad exports as a POS program meets them: cancelled from another thread, called twice at
// once, and with the pad's line gone while the reader waits.

#include <utility>

#include "api/sign_pad_app.h"
#include "keypad/keypad_fixture.h"
#include "support/scripted_pad.h"
#include "ui/headless_backend.h"

namespace orveka::test {
namespace {

using KeypadCalls = KeypadCall;

TEST_F(KeypadCalls, OrvekaCancelFromAnotherThreadEndsAHeadlessWindow) {
  ui::installBackend(&ui::headlessBackend());
  ResultArea result(40);
  auto call = start([&] { return keypad_call(kPort, 38400, result.data()); });
  ASSERT_TRUE(pad->waitForFrame(0xA3).has_value());
  std::thread canceller([] {
    while (orveka_cancel() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  canceller.join();
  EXPECT_EQ(call.get(), -5);
  EXPECT_TRUE(result.untouched());
  EXPECT_EQ(orveka_cancel(), 0);
  // The closing device check, whether the cancel met the window or the request's quick check.
  EXPECT_TRUE(pad->waitForFrame(kDeviceCheck, 2).has_value());
  EXPECT_TRUE(endedWithDeviceCheck());
}

TEST_F(KeypadCalls, ASecondCallWhileOneRunsIsRefusedAndTouchesNothing) {
  ResultArea first(40);
  auto call = start([&] { return keypad_call(kPort, 38400, first.data()); });
  ASSERT_TRUE(op.waitForWindow(CustomerNumberEntry::kTemplateId));
  // The window opens once the request met 100 ms of silence, which a slow pad process may take
  // to log it: the count starts once the pad has it.
  ASSERT_TRUE(pad->waitForFrame(0xA3).has_value());
  const std::size_t framesBefore = pad->received().size();
  ResultArea second(40);
  EXPECT_EQ(start([&] { return keypadpin_call(kPort, 38400, second.data()); }).get(), -1);
  EXPECT_EQ(pin_call("T", kPort, 38400, second.data()), -1);
  char reason[64] = {};
  orveka_last_error(reason, sizeof reason);
  EXPECT_STREQ(reason, "another call is running");
  EXPECT_TRUE(second.untouched());
  EXPECT_EQ(pad->received().size(), framesBefore);
  EXPECT_EQ(op.openTemplate(), CustomerNumberEntry::kTemplateId);

  // Re-entered from the window's own thread, inside its modal loop. The operator's show hook runs
  // after the window is reported shown: its answer is waited for, not assumed done.
  std::promise<int> reentered;
  auto reenteredResult = reentered.get_future();
  bool reenteredOnce = false;
  op.onShow([&] {
    if (std::exchange(reenteredOnce, true)) return;
    reentered.set_value(keypad_call(kPort, 38400, second.data()));
  });
  EXPECT_TRUE(op.type(CustomerNumberEntry::kEditBox, "1"));
  EXPECT_TRUE(op.press(ui::kIdOk));
  EXPECT_EQ(call.get(), 0);
  EXPECT_EQ(first.text(), "1");

  auto outer = start([&] { return keypadpin_call(kPort, 38400, first.data()); });
  ASSERT_TRUE(op.waitForWindow(PasswordEntry::kTemplateId));
  ASSERT_EQ(reenteredResult.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(reenteredResult.get(), -1);
  EXPECT_TRUE(op.pressKey(ui::kVkEscape));
  EXPECT_EQ(outer.get(), -5);
}

// The line hangs up under a waiting reader: the window closes and the call ends with -1 at
// once, the caller's area untouched.
TEST_F(KeypadCalls, AHungUpLineEndsTheCallAndClosesTheWindow) {
  struct Case {
    const char* name;
    std::function<int(char*)> call;
    int window;
  };
  const Case cases[] = {
      {"customer number", [](char* r) { return keypad_call(kPort, 38400, r); },
       CustomerNumberEntry::kTemplateId},
      {"password (polls on every failure)", [](char* r) { return keypadpin_call(kPort, 38400, r); },
       PasswordEntry::kTemplateId},
      {"PIN", [](char* r) { return pin_call("T", kPort, 38400, r); }, PinEntry::kTemplateId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPad scripted;
    settings.setPort(kPort, scripted.devicePath());
    ResultArea result(40);
    auto call = start([&] { return c.call(result.data()); });
    ASSERT_TRUE(op.waitForWindow(c.window));
    const auto hungUp = std::chrono::steady_clock::now();
    scripted.hangUp();
    EXPECT_EQ(call.get(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - hungUp, std::chrono::milliseconds(100));
    EXPECT_EQ(op.openTemplate(), 0);
    EXPECT_TRUE(result.untouched());
  }
}

}  // namespace
}  // namespace orveka::test
