// rf_call over the pad simulator, the operator played by the test: the card read request, the
// card answer and its bounds, and each way the window can end.
#include "cards/card_read.h"

#include "api/sign_pad_app.h"
#include "cards/cards_fixture.h"

namespace orveka::test {
namespace {

constexpr int kWindow = CardRead::kTemplateId;

using RfCard = CardCall;

// Builds the whole 0xC1 payload that the test compares byte for byte. Its size is fixed whatever
// the amount: 1 code byte, 12 for the date text, 12 for the amount, four display lines of 17 and 2
// closing digits make 95. The date is expected as the literal letters, not as a clock value.
// `amount` must have at most 10 characters, because `10 - amount.size()` is unsigned and would
// wrap.
Bytes cardRequest(const std::string& amount) {
  Bytes amountField = bytesOf(amount);
  amountField.resize(12, ' ');
  // Each display line takes 16 bytes plus an 0x1C separator. In CP949 a Hangul syllable is two
  // bytes, so the amount line fills its 16 exactly: 4 for the label, 10 for the right-aligned
  // amount, 2 for the unit.
  const auto line = [](const Bytes& text) { return concat({zeroFilled(text, 16), {0x1C}}); };
  return concat(
      {{0xC1},
       bytesOf("YYMMDDHHMMSS"),
       amountField,
       line(concat({cp949("금액"), Bytes(10 - amount.size(), ' '), bytesOf(amount), cp949("원")})),
       line(cp949("카드를  대주세요")),
       line(cp949("     처리중     ")),
       line(cp949("잠시만기다리세요")),
       bytesOf("03")});
}

TEST_F(RfCard, ACardReadClosesTheWindowAndGoesToTheCaller) {
  for (const std::string amount : {"1000", "1234567890", "0"}) {
    SCOPED_TRACE(amount);
    pad->clearRecords();
    pad->customer().presentsCard(bytesOf("CARD-0123456789"));
    OutArea extra(1);
    OutArea data(40);
    EXPECT_EQ(rf_call(kPort, 38400, amount.c_str(), extra.data(), data.data()), 0);
    EXPECT_EQ(onlyRequest(0xC1), cardRequest(amount));
    EXPECT_EQ(onlyRequest(0xC1).size(), 95u);
    EXPECT_EQ(data.written(), zeroFilled(bytesOf("CARD-0123456789"), 40));
    EXPECT_EQ(extra.written(), bytesOf("1"));  // the answer states "15"
    EXPECT_TRUE(data.notOverrun());
    EXPECT_EQ(lastCode(), kDeviceCheck);
    // One check comes before the request and one after the answer; the records are cleared on each
    // pass, so the count covers this call alone.
    EXPECT_EQ(received(kDeviceCheck).size(), 2u);
    EXPECT_TRUE(theApp().rfCard.readerIdle());
    EXPECT_FALSE(theApp().rfCard.link().isOpen());
  }
}

TEST_F(RfCard, TheCardDataIsBoundedByTheFrameTheStatedLengthAndFortyBytes) {
  struct Case {
    const char* name;
    Bytes answer;  // the 0xD1 payload
    Bytes data;    // what the caller gets
    char extra;
  };
  const Bytes fifty(50, 'D');
  // In these payloads the code is followed by two length digits, one more byte and then the data.
  // `extra` receives only the first digit, so "50" gives '5' and "03" gives '0'. With "03" the
  // terminator lands on index 3 and replaces 'D', while 'E' and 'F' after it stay.
  const Case cases[] = {
      {"no 0x03 within 41 bytes: exactly 40", concat({{0xD1, '5', '0', ' '}, fifty}),
       Bytes(40, 'D'), '5'},
      {"a stated length above 40 is bounded", concat({{0xD1, '9', '9', ' '}, fifty}),
       Bytes(40, 'D'), '9'},
      {"the stated length puts the terminator into the data",
       concat({{0xD1, '0', '3', ' '}, bytesOf("ABCDEF")}),
       zeroFilled({'A', 'B', 'C', 0, 'E', 'F'}, 40), '0'},
      {"a stated length past the data", concat({{0xD1, '2', '0', ' '}, bytesOf("ABC")}),
       zeroFilled(bytesOf("ABC"), 40), '2'},
      {"data up to an 0x03",
       {0xD1, '0', '6', ' ', 'A', 'B', 0x03, 'C', 'D'},
       zeroFilled(bytesOf("AB"), 40),
       '0'},
      {"no data at all", {0xD1, '0', '0'}, Bytes(40, 0), '0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->on(0xC1).answerAfter(300).withPayload(c.answer);
    OutArea extra(1);
    OutArea data(40);
    EXPECT_EQ(rf_call(kPort, 38400, "10", extra.data(), data.data()), 0);
    EXPECT_EQ(data.written(), c.data);
    EXPECT_EQ(extra.written(), Bytes{static_cast<std::uint8_t>(c.extra)});
    EXPECT_TRUE(data.notOverrun());
    EXPECT_TRUE(extra.notOverrun());
  }
}

TEST_F(RfCard, TheOperatorsWayOfEndingTheWindow) {
  struct Case {
    const char* name;
    std::function<bool()> act;
    int result;
    bool closingCheck;
  };
  // Enter ends the call with -4 and no closing check, so 0xC1 remains the last code; the three
  // ways of cancelling give -5 and do send one.
  const Case cases[] = {
      {"Enter", [&] { return op.pressKey(ui::kVkReturn); }, -4, false},
      {"Esc", [&] { return op.pressKey(ui::kVkEscape); }, -5, true},
      {"the cancel button", [&] { return op.press(ui::kIdCancel); }, -5, true},
      {"orveka_cancel", [] { return orveka_cancel() == 1; }, -5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->clearRecords();
    OutArea extra(1);
    OutArea data(40);
    // The call blocks while its window is open, so it runs through `start` and leaves this thread
    // free to act as the operator.
    auto call = start([&] { return rf_callA(kPort, 38400, "500", extra.data(), data.data()); });
    ASSERT_TRUE(op.waitForWindow(kWindow));
    EXPECT_EQ(op.text(4005), "");
    EXPECT_EQ(op.text(4006), "");
    EXPECT_TRUE(c.act());
    EXPECT_EQ(call.get(), c.result);
    EXPECT_TRUE(extra.untouched());
    EXPECT_TRUE(data.untouched());
    // A cancelled call sends its closing check without waiting for the pad's reply.
    if (c.closingCheck) {
      // The opening check is the first such frame, so the closing one is the second. Waiting for
      // it here keeps the `lastCode` comparison below from running before the pad has recorded it.
      EXPECT_TRUE(pad->waitForFrame(kDeviceCheck, 2).has_value());
    }
    EXPECT_EQ(lastCode(), c.closingCheck ? kDeviceCheck : 0xC1);
    EXPECT_FALSE(theApp().rfCard.link().isOpen());
  }
}

TEST_F(RfCard, ThePadsObjectionToTheRequest) {
  struct Case {
    const char* name;
    std::function<void()> script;
    std::size_t sends;
  };
  const Case cases[] = {
      {"ESC: refused after one send", [&] { pad->on(0xC1).esc(); }, 1},
      {"NAK every time: three sends", [&] { pad->on(0xC1).nak().times(3); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->clearRecords();
    c.script();
    OutArea data(40);
    char extra = '~';
    EXPECT_EQ(rf_call(kPort, 38400, "500", &extra, data.data()), -3);
    EXPECT_EQ(received(0xC1).size(), c.sends);
    EXPECT_EQ(lastCode(), kDeviceCheck);
    EXPECT_TRUE(data.untouched());
    EXPECT_EQ(extra, '~');
  }
  // Checked after both cases: a refused request ends the call before a window is ever shown.
  EXPECT_EQ(op.windowsShown(), 0);
}

TEST_F(RfCard, AnAmountOfMoreThanTenCharactersIsRefusedBeforeAnythingIsSent) {
  OutArea data(40);
  char extra = '~';
  // Eleven characters, one over the limit. The result is the same -4 that Enter gives, but here
  // not even the device check has gone out.
  EXPECT_EQ(rf_call(kPort, 38400, "12345678901", &extra, data.data()), -4);
  EXPECT_TRUE(pad->received().empty());
  EXPECT_TRUE(data.untouched());
}

TEST_F(RfCard, AFailedReaderLeavesTheWindowToTheOperator) {
  pad->customer().givesUp();
  OutArea data(40);
  char extra = '~';
  auto call = start([&] { return rf_call(kPort, 38400, "500", &extra, data.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  // Waiting until the pad has sent its 0x04 makes the next check meaningful: the window is still
  // open after the reader failed, and the call ends only when the operator cancels.
  ASSERT_TRUE(pad->waitForSent(0x04).has_value());
  EXPECT_TRUE(theApp().rfCard.window().isOpen());
  EXPECT_TRUE(op.press(ui::kIdCancel));
  EXPECT_EQ(call.get(), -5);
  EXPECT_TRUE(data.untouched());
}

}  // namespace
}  // namespace orveka::test
