// pin_call over the pad simulator: the request with the PIN key, the PIN field, the window.
#include "keypad/pin_entry.h"

#include <cstdio>

#include "api/sign_pad_app.h"
#include "keypad/keypad_fixture.h"
#include "settings/key_setting.h"
#include "settings/port_resolution.h"
#include "settings/setting_names.h"

namespace orveka::test {
namespace {

constexpr int kWindow = PinEntry::kTemplateId;
constexpr int kField = PinEntry::kEditBox;
// Exactly 16 characters, the size of the result areas used here, so a terminating zero would not
// fit.
constexpr char kPinField[] = "A1B2C3D4E5F60718";

using Pin = KeypadCall;

Bytes pinRequest(const std::string& text) {
  // With an empty text this comes to 94 bytes: command 1, separator 1, "01" 2, key 16, "0406" 4,
  // then four display lines of 16 plus a separator each and two closing digits, 70. The separator
  // stands in its own literal because \x1C would otherwise swallow the digits 01.
  return entryRequest("\xA4" + text +
                          "\x1C"
                          "01" +
                          kPinKey + "0406",
                      " 고객비밀번호를 ");
}

TEST_F(Pin, ThePadsFieldIsReturnedAsSentAndShownMasked) {
  pad->customer().entersPin(kPinField);
  ResultArea result(16);
  EXPECT_EQ(pin_call("PINREQ", kPort, 38400, result.data()), 0);
  // The area is compared by length, and notOverrun shows that no zero was written behind the 16
  // characters.
  EXPECT_EQ(std::string(result.data(), 16), kPinField);
  EXPECT_TRUE(result.notOverrun());
  ASSERT_EQ(received(0xA4).size(), 1u);
  EXPECT_EQ(received(0xA4)[0], pinRequest("PINREQ"));
  EXPECT_EQ(received(0xA4)[0].size(), 6u + 94u);
  EXPECT_EQ(op.textsSetInto(kField).back(), kPinField);
  EXPECT_TRUE(endedWithDeviceCheck());
}

TEST_F(Pin, AnEmptyRequestTextGivesTheShortestRequest) {
  pad->customer().entersPin(kPinField);
  ResultArea result(16);
  EXPECT_EQ(pin_callA("", kPort, 38400, result.data()), 0);
  ASSERT_EQ(received(0xA4).size(), 1u);
  EXPECT_EQ(received(0xA4)[0], pinRequest(""));
  EXPECT_EQ(received(0xA4)[0].size(), 94u);
}

TEST_F(Pin, TheOperatorCanOnlyCancelOrConfirmAnEmptyField) {
  ResultArea cancelled(16);
  auto call = start([&] { return pin_call("T", kPort, 38400, cancelled.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  EXPECT_FALSE(op.type(kField, "1234"));  // the field is read-only
  EXPECT_FALSE(op.press(ui::kIdOk));      // and there is no confirm button
  EXPECT_TRUE(op.press(ui::kIdCancel));
  EXPECT_EQ(call.get(), -5);
  EXPECT_TRUE(cancelled.untouched());
  EXPECT_TRUE(endedWithDeviceCheck());

  ResultArea confirmed(16);
  call = start([&] { return pin_call("T", kPort, 38400, confirmed.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  // Enter confirms even though there is no button for it. Nothing has come from the pad yet, so
  // the call succeeds with an empty string.
  EXPECT_TRUE(op.pressKey(ui::kVkReturn));
  EXPECT_EQ(call.get(), 0);
  EXPECT_EQ(confirmed.bytes[0], '\0');
}

// The operator presses Enter after the field was put into the window but before its WM_CLOSE.
class EnterAtTheField : public PinEntry {
 public:
  explicit EnterAtTheField(ScriptedOperator& op) : op_(op) {}

 protected:
  void afterPadResult() override {
    PinEntry::afterPadResult();
    op_.waitForWindow(kWindow);
    op_.pressKey(ui::kVkReturn);
  }

 private:
  ScriptedOperator& op_;
};

TEST_F(Pin, EnterAfterTheFieldArrivedReturnsTheSameField) {
  pad->customer().entersPin(kPinField);
  // The dialog is run without going through pin_call, so the test itself has the model checked and
  // the key loaded beforehand.
  theApp().settings.checkModel();
  EnterAtTheField dialog(op);
  KeyValue pinKey;
  ASSERT_TRUE(loadKeyValue(theApp().settings.backend(), setting::kPinKey, pinKey));
  ResultArea result(16);
  EXPECT_EQ(dialog.run("T", padPort(theApp().settings, kPort), 38400, pinKey, result.data()), 0);
  EXPECT_EQ(std::string(result.data(), 16), kPinField);
}

TEST_F(Pin, RefusedBeforeThePortOpens) {
  struct Case {
    const char* name;
    std::string pinKey;
    std::string text;
    int result;
  };
  // The last case uses a valid key again, so its -3 can come only from the text: 255 bytes is the
  // longest accepted, as the end of this test shows.
  const Case cases[] = {
      {"no Pin-Key", "", "T", -6},
      {"lower-case Pin-Key", "0123456789abcdef", "T", -6},
      {"Pin-Key one digit short", "0123456789ABCDE", "T", -6},
      {"request text of 256 bytes", kPinKey, std::string(256, 'x'), -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture stores a valid key for every test, so a missing key has to be made by removing
    // its file.
    if (c.pinKey.empty()) {
      std::remove((settings.keyFolder() + "/Pin-Key").c_str());
    } else {
      settings.set("Pin-Key", c.pinKey);
    }
    ResultArea result(16);
    EXPECT_EQ(pin_call(c.text.c_str(), kPort, 38400, result.data()), c.result);
    EXPECT_TRUE(result.untouched());
  }
  // The pad logs frames on its own schedule. Without this pause an empty log could just mean that
  // a frame had not been logged yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(pad->received().empty());

  settings.set("Pin-Key", std::string(kPinKey) + "\n");  // a trailing newline is accepted
  pad->customer().entersPin(kPinField);
  ResultArea result(16);
  EXPECT_EQ(pin_call(std::string(255, 'x').c_str(), kPort, 38400, result.data()), 0);
  EXPECT_EQ(received(0xA4)[0].size(), 255u + 94u);
}

TEST_F(Pin, EscOnThePadRefusesTheRequestAfterOneSend) {
  pad->on(0xA4).esc();
  ResultArea result(16);
  EXPECT_EQ(pin_call("T", kPort, 38400, result.data()), -3);
  EXPECT_EQ(received(0xA4).size(), 1u);
  EXPECT_TRUE(endedWithDeviceCheck());
}

// A short PIN answer would leave stale bytes in the field: it is not taken.
TEST_F(Pin, APinAnswerTooShortForItsFieldIsNotTaken) {
  // The answer states 16 bytes, but after the two extra ones only "12" is left for the field.
  pad->on(0xA4).answerAfter(300).withPayload({0xB4, '1', '6', 'x', 'y', '1', '2'});
  ResultArea result(16);
  auto call = start([&] { return pin_call("T", kPort, 38400, result.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  // The sleep is twice the answer's delay, so the window still being open shows that the answer
  // was dropped, not that it had yet to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(op.openTemplate(), kWindow);
  EXPECT_TRUE(op.pressKey(ui::kVkEscape));
  EXPECT_EQ(call.get(), -5);
  EXPECT_TRUE(result.untouched());
}

}  // namespace
}  // namespace orveka::test
