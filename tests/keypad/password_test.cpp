// keypadpin_call: the password from the pad (plain text) or typed masked on the PC.
#include "keypad/password_entry.h"

#include "keypad/keypad_fixture.h"
#include "support/scripted_pad.h"

namespace orveka::test {
namespace {

constexpr int kWindow = PasswordEntry::kTemplateId;
constexpr int kEdit = PasswordEntry::kEditBox;

using Password = KeypadCall;

TEST_F(Password, ThePadsPasswordComesBackInPlainText) {
  pad->customer().typesAndEnters("9876");
  ResultArea result(40);
  EXPECT_EQ(keypadpin_call(kPort, 38400, result.data()), 0);
  EXPECT_EQ(result.text(), "9876");
  ASSERT_EQ(received(0xA3).size(), 1u);
  // The literal is split because a hex escape takes every hex digit after it: joined, \xA3014
  // would be read as one oversized character.
  EXPECT_EQ(received(0xA3)[0], entryRequest("\xA3"
                                            "014",
                                            " 고객비밀번호를 "));
  EXPECT_TRUE(endedWithDeviceCheck());
}

TEST_F(Password, TheOperatorTypesIntoTheMaskedBoxOrCancels) {
  ResultArea typed(40);
  auto call = start([&] { return keypadpin_callA(kPort, 38400, typed.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  EXPECT_EQ(op.text(kEdit), "");
  EXPECT_TRUE(op.type(kEdit, "s3cret"));
  EXPECT_TRUE(op.pressKey(ui::kVkReturn));
  EXPECT_EQ(call.get(), 0);
  EXPECT_EQ(typed.text(), "s3cret");

  ResultArea cancelled(40);
  call = start([&] { return keypadpin_call(kPort, 38400, cancelled.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  // Text is typed before Esc so that the untouched area proves a cancelled entry is not copied
  // out.
  EXPECT_TRUE(op.type(kEdit, "never used"));
  EXPECT_TRUE(op.pressKey(ui::kVkEscape));
  EXPECT_EQ(call.get(), -5);
  EXPECT_TRUE(cancelled.untouched());
  EXPECT_TRUE(endedWithDeviceCheck());
}

TEST_F(Password, EscOnThePadAndAPortThatCannotOpen) {
  pad->on(0xA3).esc();
  ResultArea result(40);
  EXPECT_EQ(keypadpin_call(kPort, 38400, result.data()), -3);
  EXPECT_EQ(received(0xA3).size(), 1u);

  // The fixture's pad keeps its log across calls, so the failed open is judged by an unchanged
  // frame count rather than an empty log.
  const std::size_t before = pad->received().size();
  settings.setPort(kPort, "/nonexistent/tty");
  EXPECT_EQ(keypadpin_call(kPort, 38400, result.data()), -1);
  EXPECT_EQ(pad->received().size(), before);
  EXPECT_TRUE(result.untouched());
}

// The password reader keeps polling through a 0x04 and a run of bad frames.
TEST_F(Password, TheReaderSurvivesAGiveUpAndBadFrames) {
  ScriptedPad scripted;
  settings.setPort(kPort, scripted.devicePath());
  scripted.on(0xA3, [](ScriptedPad& p, const Bytes&) {
    p.send({0x04}, 200);
    Bytes bad = frameBytes(entryAnswer("x"));
    bad.back() ^= 0x01;
    // The four damaged frames go out with delays of 300, 320, 340 and 360, the good one with 600.
    // Three in a row already make readEntryReply return BadFrame, so the password is reached only
    // if reading starts again after a failure.
    for (int i = 0; i < 4; ++i) p.sendRaw(bad, 300 + 20 * i);
    p.send(entryAnswer("2580"), 600);
  });
  ResultArea result(40);
  EXPECT_EQ(keypadpin_call(kPort, 38400, result.data()), 0);
  EXPECT_EQ(result.text(), "2580");
  EXPECT_GE(scripted.count(0x15), 3u);  // the bad frames were answered with NAK
}

}  // namespace
}  // namespace orveka::test
