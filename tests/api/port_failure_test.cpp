// A line that hangs up under a call (the pad's adapter pulled out) ends the call at once with
// ORVEKA_PORT_FAILED, whatever it was waiting for: no window opens and no success is reported,
// and the next call on a line that is back works.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "OrvekaSignPad.h"
#include "cards/card_read.h"
#include "cards/cash_ic_account_choice.h"
#include "cards/emoney_card_transaction.h"
#include "keypad/customer_number_entry.h"
#include "keypad/password_entry.h"
#include "keypad/pin_entry.h"
#include "sign/sign_window.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"
#include "support/sign_keys.h"

namespace orveka::test {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
// The error line names this port: runCase looks for "COM5" at the start of the text, so the two
// change together.
constexpr unsigned kPort = 5;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string lastError() {
  char text[512] = {};
  orveka_last_error(text, sizeof text);
  return text;
}

struct Case {
  const char* name;
  std::uint8_t waitFor;  // the frame after which the line hangs up
  int hangUpAfterMs;     // how long after that frame
  // A negative value skips both window checks made with this field, for a call that has shown its
  // window earlier; that no window is left open at the end is checked in any case.
  int window;            // the window open when it hangs up; 0: none may open
  std::function<void(sim::PadSimulator&)> script;
  std::function<int()> call;
};

class HungUpLine : public ::testing::Test {
 protected:
  HungUpLine() {
    settings.setModel("PDX-5000");
    storeTestSignKeys(settings);
    settings.set("Pin-Key", "0123456789ABCDEF");
    std::ofstream(qrFile, std::ios::binary) << std::string(1086, '\x55');
  }

  // Starts the call on a second thread, drops the line a set time after a chosen frame, checks how
  // the call ended, then makes a sound call through a new pad on the same port number. A failed
  // ASSERT leaves this function only, so the caller's loop goes on to the next case.
  void runCase(const Case& c) {
    SCOPED_TRACE(c.name);
    sim::PadSimulator pad;
    settings.setPort(kPort, pad.devicePath());
    if (c.script) c.script(pad);
    // Counted before the call starts, so that a window which opened and closed again still shows
    // in the later count.
    const int windowsBefore = op.windowsShown();
    // The error line belongs to the thread that made the call.
    auto call = std::async(std::launch::async, [&] {
      const int result = c.call();
      return std::make_pair(result, lastError());
    });
    // Bounded for a loaded machine: a signature's frames come after its pen-up's 1 s.
    const auto frame = pad.waitForFrame(c.waitFor, 1, std::chrono::seconds(20));
    ASSERT_TRUE(frame.has_value());
    // Measured from the frame's own time and not from when this thread woke: a frame at t with 20
    // ms is cut off at t + 20, even if waking took part of that.
    std::this_thread::sleep_until(frame->at + std::chrono::milliseconds(c.hangUpAfterMs));
    if (c.window > 0) {
      ASSERT_EQ(op.openTemplate(), c.window);
    }
    const auto hungUp = Clock::now();
    pad.dropLine();
    // Five seconds bounds the wait for a call that does not notice the drop; promptness itself is
    // judged by the 100 ms below.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const long long took = msSince(hungUp);
    const auto [result, reason] = call.get();
    EXPECT_EQ(result, ORVEKA_PORT_FAILED);
    EXPECT_LT(took, 100);
    EXPECT_EQ(op.openTemplate(), 0);
    if (c.window == 0) {
      EXPECT_EQ(op.windowsShown(), windowsBefore);
    }
    // rfind from position 0 can match only there, so this tests how the text starts.
    EXPECT_EQ(reason.rfind("COM5 (" + pad.devicePath() + "): the line failed while ", 0), 0u)
        << reason;
    EXPECT_NE(reason.find("the line hung up"), std::string::npos) << reason;

    sim::PadSimulator fresh;
    settings.setPort(kPort, fresh.devicePath());
    // Shows that the failure left nothing behind: the same port number opens again, and a success
    // leaves the error line empty.
    EXPECT_EQ(qrcode_call(kPort, 38400, "QR", qrFile.c_str()), ORVEKA_OK);
    EXPECT_EQ(lastError(), "");
  }

  TempSettings settings;
  ScriptedOperator op;
  // Members are initialised in the order declared, so settings has to stay above the two paths
  // built from its root.
  std::string qrFile = settings.root() + "/qr.bmp";
  char out[2048] = {};
  char extra[8] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  std::string bmp = settings.root() + "/sign.bmp";
};

TEST_F(HungUpLine, DuringTheDeviceCheckAndInTheMiddleOfAFrame) {
  // Both rows hang up before the device check is complete, the first with no reply and the second
  // with a broken one, so no window may open yet.
  const Case cases[] = {
      {"device check", 0xA0, 30, 0, [](sim::PadSimulator& p) { p.on(0xA0).silent(); },
       [&] { return keypad_call(kPort, 38400, out); }},
      {"half a reply", 0xA0, 50, 0, [](sim::PadSimulator& p) { p.on(0xA0).truncated(); },
       [&] { return EbTermInstal(kPort, 38400, "1", out); }},
  };
  for (const Case& c : cases) runCase(c);
}

TEST_F(HungUpLine, InsideEachKindOfQuickCheck) {
  // 20 ms after its request a call has no window yet; the same keypad_call at 300 ms, in the next
  // test, has one open.
  const Case cases[] = {
      {"customer number", 0xA3, 20, 0, nullptr, [&] { return keypad_call(kPort, 38400, out); }},
      {"password", 0xA3, 20, 0, nullptr, [&] { return keypadpin_call(kPort, 38400, out); }},
      {"PIN", 0xA4, 20, 0, nullptr, [&] { return pin_call("5000", kPort, 38400, out); }},
      {"card read", 0xC1, 20, 0, nullptr,
       [&] { return rf_call(kPort, 38400, "5000", extra, out); }},
      {"account choice", 0xC3, 20, 0, nullptr,
       [&] {
         return CashIC(kPort, 38400, "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "00", out);
       }},
      {"sign start", 0xA7, 20, 0, nullptr,
       [&] { return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }},
      {"e-money card payment", 0xE5, 20, 0, nullptr,
       [&] {
         return EbTransApp(kPort, 38400, "F3x", "0123456789ABCDEFGHIJ", "1", "5000", "TENBYTES10",
                           "FOURTEENBYTES!", out);
       }},
      {"e-money request without a window", 0xE1, 20, 0, nullptr,
       [&] { return EbTermInstal(kPort, 38400, "1", out); }},
      {"e-money text delivery", 0x3F, 20, 0, [](sim::PadSimulator& p) { p.on(0x3F).silent(); },
       [&] { return ResEbIssuerLimit(kPort, 38400, "text"); }},
  };
  for (const Case& c : cases) runCase(c);
}

TEST_F(HungUpLine, DuringAReadersWaitTheWindowCloses) {
  // The window must be open at the moment of the drop, or the case would prove nothing about
  // closing it. The signature's is looked for at 600 ms, the others at 300.
  const Case cases[] = {
      {"customer number", 0xA3, 300, CustomerNumberEntry::kTemplateId, nullptr,
       [&] { return keypad_call(kPort, 38400, out); }},
      {"password (polls on every failure)", 0xA3, 300, PasswordEntry::kTemplateId, nullptr,
       [&] { return keypadpin_call(kPort, 38400, out); }},
      {"PIN", 0xA4, 300, PinEntry::kTemplateId, nullptr,
       [&] { return pin_call("5000", kPort, 38400, out); }},
      {"card read", 0xC1, 300, CardRead::kTemplateId, nullptr,
       [&] { return rf_call(kPort, 38400, "5000", extra, out); }},
      {"account choice", 0xC3, 300, CashIcAccountChoice::kTemplateId, nullptr,
       [&] {
         return CashIC(kPort, 38400, "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "00", out);
       }},
      {"e-money card payment", 0xE5, 300, EmoneyCardTransaction::kTemplateId, nullptr,
       [&] {
         return EbTransApp(kPort, 38400, "F3x", "0123456789ABCDEFGHIJ", "1", "5000", "TENBYTES10",
                           "FOURTEENBYTES!", out);
       }},
      {"signature, while the customer signs", 0xA7, 600, SignWindow::kTemplateId, nullptr,
       [&] { return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }},
  };
  for (const Case& c : cases) runCase(c);
}

TEST_F(HungUpLine, DuringTheSignDataAndAnEMoneyAnswerWait) {
  // The e-money answer is due at 2000 ms and the line drops at 500, so an end within 100 ms of the
  // drop cannot come from the answer.
  const Case cases[] = {
      {"sign data", 0xA2, 200, -1,
       [](sim::PadSimulator& p) {
         p.on(0xA2).silent();
         // The 0xA2 frame comes after the customer has signed, so the sign window has already been
         // shown and the count of windows cannot stay as it was: hence the -1.
         p.customer().signs(*sim::Signature::builtIn("zigzag"), 100);
       },
       [&] { return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }},
      {"e-money answer", 0xE1, 500, 0, [](sim::PadSimulator& p) { p.on(0xE1).answerAfter(2000); },
       [&] { return EbTermInstal(kPort, 38400, "1", out); }},
  };
  for (const Case& c : cases) runCase(c);
}

}  // namespace
}  // namespace orveka::test
