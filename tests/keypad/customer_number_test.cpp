// keypad_call over the pad simulator: the request, each way the call can end, and the reader.
#include "keypad/customer_number_entry.h"

#include "api/sign_pad_app.h"
#include "keypad/keypad_fixture.h"
#include "settings/port_resolution.h"

namespace orveka::test {
namespace {

constexpr int kWindow = CustomerNumberEntry::kTemplateId;
constexpr int kEdit = CustomerNumberEntry::kEditBox;

using CustomerNumber = KeypadCall;

TEST_F(CustomerNumber, ThePadsAnswerClosesTheWindowByItself) {
  pad->customer().typesAndEnters("1234567890");
  ResultArea result(40);
  EXPECT_EQ(keypad_call(kPort, 38400, result.data()), 0);
  EXPECT_EQ(result.text(), "1234567890");
  EXPECT_EQ(result.bytes[10], '\0');
  EXPECT_EQ(op.windowsShown(), 1);

  const Bytes expected = entryRequest(
      "\xA3"
      "114",
      " 고객식별번호를 ");
  ASSERT_EQ(received(0xA3).size(), 1u);
  EXPECT_EQ(received(0xA3)[0], expected);
  EXPECT_EQ(expected.size(), 74u);
  EXPECT_EQ(received(kDeviceCheck).size(), 2u);
  EXPECT_TRUE(endedWithDeviceCheck());
  EXPECT_TRUE(theApp().customerNumber.readerIdle());
  EXPECT_FALSE(theApp().customerNumber.padAnswerReady());
}

// Each of the three ways must return 0 with the typed text, although the pad never answers.
TEST_F(CustomerNumber, TheOperatorsWayOfConfirmingReturnsTheTypedText) {
  struct Case {
    const char* name;
    std::function<bool(ScriptedOperator&)> confirm;
  };
  const Case cases[] = {
      {"button", [](ScriptedOperator& o) { return o.press(ui::kIdOk); }},
      {"Enter", [](ScriptedOperator& o) { return o.pressKey(ui::kVkReturn); }},
      {"WM_USER + 1",
       [](ScriptedOperator& o) {
         // Posts the message straight to the window, with no button or key involved.
         return o.post({ui::kWmUser + 1, 0, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResultArea result(40);
    auto call = start([&] { return keypad_call(kPort, 38400, result.data()); });
    ASSERT_TRUE(op.waitForWindow(kWindow));
    // The box must be empty on every round, so "880101" from the round before is not carried over.
    EXPECT_EQ(op.text(kEdit), "");
    EXPECT_TRUE(op.type(kEdit, "880101"));
    EXPECT_TRUE(c.confirm(op));
    EXPECT_EQ(call.get(), 0);
    EXPECT_EQ(result.text(), "880101");
    EXPECT_TRUE(endedWithDeviceCheck());
  }
}

// Text is typed before each cancel to show that it is dropped: the call gives -5 and the caller's
// area keeps its old bytes.
TEST_F(CustomerNumber, TheOperatorsCancelLeavesTheResultUntouched) {
  const std::function<bool(ScriptedOperator&)> cancels[] = {
      [](ScriptedOperator& o) { return o.pressKey(ui::kVkEscape); },
      [](ScriptedOperator& o) { return o.press(ui::kIdCancel); },
      [](ScriptedOperator&) { return orveka_cancel() == 1; },
  };
  for (const auto& cancel : cancels) {
    ResultArea result(40);
    auto call = start([&] { return keypad_callA(kPort, 38400, result.data()); });
    ASSERT_TRUE(op.waitForWindow(kWindow));
    EXPECT_TRUE(op.type(kEdit, "typed but cancelled"));
    EXPECT_TRUE(cancel(op));
    EXPECT_EQ(call.get(), -5);
    EXPECT_TRUE(result.untouched());
    EXPECT_TRUE(endedWithDeviceCheck());
  }
}

TEST_F(CustomerNumber, TypedTextOfFortyBytesOrMoreIsCopiedWithoutTerminator) {
  const std::string typed(45, '7');
  ResultArea result(40);
  auto call = start([&] { return keypad_call(kPort, 38400, result.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  EXPECT_TRUE(op.type(kEdit, typed));
  EXPECT_TRUE(op.press(ui::kIdOk));
  EXPECT_EQ(call.get(), 0);
  // The length is given explicitly because the 40 bytes hold no zero to stop at: of 45 typed
  // sevens the first 40 arrive and the last 5 are cut off.
  EXPECT_EQ(std::string(result.data(), 40), typed.substr(0, 40));
  EXPECT_TRUE(result.notOverrun());
}

// Confirming nothing still counts as success: the result is 0 and the first byte becomes the
// terminator, whereas a cancel gives -5 and writes nothing.
TEST_F(CustomerNumber, AnEmptyAnswerAndAnEmptyEditBoxBothGiveAnEmptyText) {
  pad->customer().typesAndEnters("");
  ResultArea fromPad(40);
  EXPECT_EQ(keypad_call(kPort, 38400, fromPad.data()), 0);
  EXPECT_EQ(fromPad.bytes[0], '\0');

  ResultArea fromPc(40);
  auto call = start([&] { return keypad_call(kPort, 38400, fromPc.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  EXPECT_TRUE(op.press(ui::kIdOk));
  EXPECT_EQ(call.get(), 0);
  EXPECT_EQ(fromPc.bytes[0], '\0');
}

TEST_F(CustomerNumber, ThePadsObjectionToTheRequest) {
  struct Case {
    const char* name;
    std::function<void(sim::PadSimulator&)> script;
    std::size_t sends;
  };
  const Case cases[] = {
      {"ESC: refused after one send", [](sim::PadSimulator& p) { p.on(0xA3).esc(); }, 1},
      {"NAK every time: three sends", [](sim::PadSimulator& p) { p.on(0xA3).nak().always(); }, 3},
      {"a bad frame every time: three sends",
       [](sim::PadSimulator& p) { p.on(0xA3).ack().badCheck().always(); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own simulator, because a script set with always() would otherwise still
    // be in force for the next case.
    sim::PadSimulator local;
    settings.setPort(kPort, local.devicePath());
    c.script(local);
    ResultArea result(40);
    EXPECT_EQ(keypad_call(kPort, 38400, result.data()), -3);
    std::size_t sends = 0;
    // Counted by hand from the local simulator, as the calls here do not go to the fixture's pad.
    for (const auto& frame : local.received()) sends += frame.code() == 0xA3 ? 1 : 0;
    EXPECT_EQ(sends, c.sends);
    EXPECT_EQ(local.received().back().code(), kDeviceCheck);
    EXPECT_EQ(op.windowsShown(), 0);
    EXPECT_TRUE(result.untouched());
  }
}

// A damaged answer costs one NAK and a repeat by the pad, whereas a damaged acknowledgement, as in
// the test above, makes the library send the request again.
TEST_F(CustomerNumber, ABadAnswerFrameIsRecoveredByNak) {
  pad->on(0xA3).answerAfter(300).withPayload(sim::entryAnswer(bytesOf("4321"))).badCheck();
  ResultArea result(40);
  EXPECT_EQ(keypad_call(kPort, 38400, result.data()), 0);
  EXPECT_EQ(result.text(), "4321");
  EXPECT_EQ(received(0x15).size(), 1u);  // one NAK, then the pad's clean repeat
}

// The reader stops after a 0x04 from the pad; the window stays until the operator acts.
TEST_F(CustomerNumber, AGiveUpOnThePadLeavesTheWindowToTheOperator) {
  pad->customer().givesUp(150);
  ResultArea result(40);
  auto call = start([&] { return keypad_call(kPort, 38400, result.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  // The wait is well beyond the 150 ms after which the pad gives up, so a window that closed on
  // the 0x04 would be gone by the next check.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(op.openTemplate(), kWindow);
  EXPECT_TRUE(op.type(kEdit, "99"));
  EXPECT_TRUE(op.pressKey(ui::kVkReturn));
  EXPECT_EQ(call.get(), 0);
  EXPECT_EQ(result.text(), "99");
}

TEST_F(CustomerNumber, AnAnswerBeforeTheWindowHasOpenedStillEndsIt) {
  // The window takes 400 ms to appear while the answer is due after 120, so the reader has its
  // result before there is a window to close.
  op.delayCreation(400);
  pad->customer().typesAndEnters("5555", 120);
  ResultArea result(40);
  auto call = start([&] { return keypad_call(kPort, 38400, result.data()); });
  // A lost answer would leave the window open: the operator then cancels, and the call fails.
  if (call.wait_for(std::chrono::seconds(3)) != std::future_status::ready) orveka_cancel();
  EXPECT_EQ(call.get(), 0);
  EXPECT_EQ(result.text(), "5555");
}

// With no window there is nobody to confirm, so the call gives the same -5 as a cancel, and the
// closing device check is still sent.
TEST_F(CustomerNumber, AWindowThatCannotBeMadeIsNoConfirmation) {
  op.failCreation(true);
  ResultArea result(40);
  EXPECT_EQ(keypad_call(kPort, 38400, result.data()), -5);
  EXPECT_TRUE(result.untouched());
  EXPECT_TRUE(endedWithDeviceCheck());
}

// A controller of its own whose operator acts in the instant between the reader storing the
// pad's answer and its WM_CLOSE: the operator's action is queued first.
class ActingAtTheAnswer : public CustomerNumberEntry {
 public:
  // The function is kept for the dialog's whole life, so whatever it captures by reference must
  // outlive the dialog.
  explicit ActingAtTheAnswer(std::function<void()> act) : act_(std::move(act)) {}

 protected:
  // The reader is held here until act_ returns, which guarantees that the operator's message is
  // queued ahead of the close.
  void afterPadResult() override { act_(); }

 private:
  std::function<void()> act_;
};

TEST_F(CustomerNumber, AnswerAndOperatorCrossing) {
  struct Case {
    const char* name;
    std::function<void(ScriptedOperator&)> act;
    std::string result;
  };
  const Case cases[] = {
      {"confirm: the typed text wins",
       [](ScriptedOperator& o) {
         // The answer can arrive before the window is up, so the action waits for it; typing
         // earlier would have no edit box to reach.
         o.waitForWindow(kWindow);
         o.type(kEdit, "PC");
         o.press(ui::kIdOk);
       },
       "PC"},
      {"cancel: the stored answer wins",
       [](ScriptedOperator& o) {
         // Escape is queued before the close, yet the call returns 0 with "PAD": a stored answer
         // outranks a cancel, and the typed "PC" is dropped.
         o.waitForWindow(kWindow);
         o.type(kEdit, "PC");
         o.pressKey(ui::kVkEscape);
       },
       "PAD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->customer().typesAndEnters("PAD");
    // The dialog is run directly rather than through keypad_call, so the model check and the port
    // lookup are made here.
    theApp().settings.checkModel();
    ActingAtTheAnswer dialog([&] { c.act(op); });
    ResultArea result(40);
    EXPECT_EQ(dialog.run(padPort(theApp().settings, kPort), 38400, result.data()), 0);
    EXPECT_EQ(result.text(), c.result);
    EXPECT_TRUE(dialog.readerIdle());
  }
}

TEST_F(CustomerNumber, ASecondCallAfterEveryOutcomeStartsClean) {
  ResultArea result(40);
  pad->customer().typesAndEnters("1");
  EXPECT_EQ(keypad_call(kPort, 38400, result.data()), 0);
  pad->on(0xA3).esc();
  EXPECT_EQ(keypad_call(kPort, 38400, result.data()), -3);
  auto cancelled = start([&] { return keypad_callA(kPort, 38400, result.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  EXPECT_TRUE(op.pressKey(ui::kVkEscape));
  EXPECT_EQ(cancelled.get(), -5);
  pad->customer().typesAndEnters("2");
  EXPECT_EQ(keypad_callA(kPort, 38400, result.data()), 0);
  EXPECT_EQ(result.text(), "2");
  EXPECT_TRUE(theApp().customerNumber.readerIdle());
  EXPECT_FALSE(theApp().customerNumber.padAnswerReady());
}

}  // namespace
}  // namespace orveka::test
