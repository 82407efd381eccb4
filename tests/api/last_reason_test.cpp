// orveka_last_reason: the kind of each failure, read by a program without parsing the error
// line, refining the result code and never changing it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "OrvekaSignPad.h"
#include "keypad/customer_number_entry.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"
#include "support/sign_keys.h"

namespace orveka::test {
namespace {

constexpr unsigned kPort = 5;

// Starts each test from a model, keys and a port that leads to a simulated pad, so a failure comes
// from what the test itself changes.
class LastReason : public ::testing::Test {
 protected:
  LastReason() {
    settings.setModel("PDX-5000");
    storeTestSignKeys(settings);
    settings.setPort(kPort, pad.devicePath());
  }
  // The limit outlives the call that it cuts short, so it is cleared here to keep it from later
  // tests.
  ~LastReason() override { orveka_set_wait_limit(0); }

  TempSettings settings;
  sim::PadSimulator pad;
  ScriptedOperator op;
  char out[2048] = {};
};

TEST_F(LastReason, EachCauseHasItsReasonBesideItsResult) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<int()> call;
    int result;
    int reason;
  };
  const auto keypad = [&] { return keypad_call(kPort, 38400, out); };
  // Several rows share a result and differ in reason alone: ORVEKA_PORT_FAILED stands both for a
  // device that is not found and for a QR picture that cannot be read.
  const Case cases[] = {
      {"a sound call", nullptr, [&] { return ResEbTermInstal(kPort, 38400, "text"); }, ORVEKA_OK,
       ORVEKA_REASON_NONE},
      {"no such device", [&] { settings.setPort(kPort, "/dev/nonexistent-tty"); }, keypad,
       ORVEKA_PORT_FAILED, ORVEKA_REASON_PORT_NOT_FOUND},
      {"a port number without a setting", nullptr, [&] { return keypad_call(300, 38400, out); },
       ORVEKA_PORT_FAILED, ORVEKA_REASON_PORT_NOT_FOUND},
      {"nothing answers the device check", [&] { pad.on(0xA0).silent().always(); }, keypad,
       ORVEKA_DEVICE_CHECK_FAILED, ORVEKA_REASON_NO_PAD},
      {"the pad refuses the device check", [&] { pad.on(0xA0).nak(3); }, keypad,
       ORVEKA_DEVICE_CHECK_FAILED, ORVEKA_REASON_PAD_REFUSED},
      {"the e-money answer does not come", [&] { pad.on(0xE1).silent(); },
       [&] { return EbTermInstal(kPort, 38400, "1", out); }, ORVEKA_REQUEST_FAILED,
       ORVEKA_REASON_NO_ANSWER},
      {"the operator's Esc",
       [&] {
         // The call blocks the test's thread until its window ends, so Esc must come from another
         // one. That thread waits for the window first, as a key pressed earlier would have no
         // window to go to.
         std::thread([this] {
           if (op.waitForWindow(CustomerNumberEntry::kTemplateId)) op.pressKey(ui::kVkEscape);
         }).detach();
       },
       keypad, ORVEKA_CANCELLED, ORVEKA_REASON_CANCELLED_BY_OPERATOR},
      {"the wait limit", [] { orveka_set_wait_limit(200); }, keypad, ORVEKA_CANCELLED,
       ORVEKA_REASON_CUSTOMER_ABSENT},
      {"no model", [&] { settings.set("Sign-Model", ""); }, keypad, ORVEKA_NOT_CONFIGURED,
       ORVEKA_REASON_NOT_CONFIGURED},
      {"a NULL area", nullptr, [] { return keypad_call(kPort, 38400, nullptr); },
       ORVEKA_REQUEST_FAILED, ORVEKA_REASON_BAD_ARGUMENT},
      {"an amount of letters", nullptr,
       [&] {
         char extra[8] = {};
         // The result alone would read as a silent pad; the reason tells that the amount was
         // refused.
         return rf_call(kPort, 38400, "12ab", extra, out);
       },
       ORVEKA_NO_ANSWER, ORVEKA_REASON_BAD_ARGUMENT},
      {"a QR picture that cannot be read", nullptr,
       [] { return qrcode_call(kPort, 38400, "QR", "/nonexistent/qr.bmp"); }, ORVEKA_PORT_FAILED,
       ORVEKA_REASON_FILE_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the row before arranged, and must come before arrange(), whose script it would
    // otherwise wipe. Without it the silent device check, scripted with always(), would carry over
    // into later rows.
    pad.forgetScript();
    settings.setModel("PDX-5000");
    settings.setPort(kPort, pad.devicePath());
    orveka_set_wait_limit(0);
    if (c.arrange) c.arrange();
    EXPECT_EQ(c.call(), c.result);
    // Read straight after the call and on the same thread, before another call can replace the
    // reason.
    EXPECT_EQ(orveka_last_reason(), c.reason) << orveka_reason_name(orveka_last_reason());
  }
}

TEST_F(LastReason, ACancelAndABusyRefusalAreToldApart) {
  auto call = std::async(std::launch::async, [&] {
    const int result = keypad_call(kPort, 38400, out);
    return std::make_pair(result, orveka_last_reason());
  });
  // The window shows that the first call is under way; without this wait the second could get in
  // first and not be refused.
  ASSERT_TRUE(op.waitForWindow(CustomerNumberEntry::kTemplateId));
  // Refused while the first call runs: -1, as a port that failed, but BUSY.
  char other[64] = {};
  EXPECT_EQ(keypad_call(kPort, 38400, other), ORVEKA_PORT_FAILED);
  EXPECT_EQ(orveka_last_reason(), ORVEKA_REASON_BUSY);
  EXPECT_EQ(orveka_cancel(), 1);
  const auto [result, reason] = call.get();
  EXPECT_EQ(result, ORVEKA_CANCELLED);
  EXPECT_EQ(reason, ORVEKA_REASON_CANCELLED_BY_CALLER);
}

TEST(ReasonName, NamesEveryReasonAndRefusesOthers) {
  EXPECT_STREQ(orveka_reason_name(ORVEKA_REASON_NONE), "NONE");
  EXPECT_STREQ(orveka_reason_name(ORVEKA_REASON_BUSY), "BUSY");
  EXPECT_STREQ(orveka_reason_name(ORVEKA_REASON_CUSTOMER_ABSENT), "CUSTOMER_ABSENT");
  EXPECT_STREQ(orveka_reason_name(ORVEKA_REASON_FILE_FAILED), "FILE_FAILED");
  // A negative value, the one after FILE_FAILED and a far one. A reason added after FILE_FAILED
  // turns the middle value into a known one, so this list has to move with it.
  for (const int unknown : {-1, ORVEKA_REASON_FILE_FAILED + 1, 1000}) {
    EXPECT_STREQ(orveka_reason_name(unknown), "UNKNOWN");
  }
}

}  // namespace
}  // namespace orveka::test
