// The e-money card transactions over the pad simulator, the operator played by the test:
// request bytes, amounts, answers and ACKs, and each way the window can end.
#include "cards/emoney_card_transaction.h"

#include "api/sign_pad_app.h"
#include "cards/cards_fixture.h"

namespace orveka::test {
namespace {

constexpr int kWindow = EmoneyCardTransaction::kTemplateId;

using EbCard = CardCall;

// The 16-byte amount line: 4 bytes of label, the amount set right in 10 columns, 2 bytes of unit.
// "5000" gets six spaces before it. The amount must have at most 10 characters, since the unsigned
// subtraction would wrap for a longer one.
Bytes amountLine(const std::string& amount) {
  return concat({cp949("금액"), Bytes(10 - amount.size(), ' '), bytesOf(amount), cp949("원")});
}
// The amount as the request's data field carries it, filled with zeros on the left: "5000" becomes
// "0000005000". The limit of 10 characters holds here too.
Bytes tenDigits(const std::string& amount) {
  return concat({Bytes(10 - amount.size(), '0'), bytesOf(amount)});
}
// Ends a display field with its separator, so a 16-byte field takes 17 bytes of the request.
Bytes line(const Bytes& field) {
  return concat({field, {0x1C}});
}

// This text is 15 bytes in CP949 (seven Hangul syllables and a space), so field16 ends it with one
// zero byte.
const Bytes kPresentCard = field16("카드를 대주세요");
const Bytes kCharge = field16("< 카 드 충 전 >");
const Bytes kBalance = field16("< 잔 액 조 회 >");
const Bytes kFiller = field16("               ");

// One export with the request it must send and the answer it must take. The table lets a single
// test run all four exports through the same checks.
struct Transaction {
  const char* name;
  std::function<int(char*)> call;
  std::uint8_t request;
  // Stated as a number apart from the payload, so that a wrong length in the expected bytes shows
  // up too.
  std::size_t requestSize;
  // Builds the expected request around a date-time supplied by the test, because the exact second
  // of the call cannot be known beforehand. Requests without a date-time ignore it.
  std::function<Bytes(const Bytes& dateTime)> payload;
  std::uint8_t answerCode;
  std::size_t answerLength;
  bool acknowledged;
  // Whether a device check goes out before the request. The cancellation sends its request without
  // one.
  bool checksDevice;
};

// These four texts have exactly the 3, 20, 10 and 14 bytes their fields take, so they appear in
// the request unpadded and uncut.
const char kField3[] = "F3x";
const char kField20[] = "0123456789ABCDEFGHIJ";
const char kField10[] = "TENBYTES10";
const char kField14[] = "FOURTEENBYTES!";

// The lambdas hold copies of the amount, so the rows stay usable after this function returns.
std::vector<Transaction> transactions(const std::string& amount) {
  return {
      {"EbTransApp",
       [amount](char* out) {
         return EbTransApp(kPort, 38400, kField3, kField20, "1", amount.c_str(), kField10, kField14,
                           out);
       },
       0xE5, 107,
       [amount](const Bytes& dateTime) {
         // 1 code + 2 lines of 17 + 3 + 20 + 1 + 10 + 10 + 14 + 14 for the date-time = 107 bytes.
         return concat({{0xE5},
                        line(amountLine(amount)),
                        line(kPresentCard),
                        bytesOf(kField3),
                        bytesOf(kField20),
                        {'1'},
                        tenDigits(amount),
                        bytesOf(kField10),
                        bytesOf(kField14),
                        dateTime});
       },
       0xF5, 345, true, true},
      {"EbChargContact",
       [amount](char* out) {
         return EbChargContact(kPort, 38400, kField14, amount.c_str(), kField10, "2", out);
       },
       0xE6, 104,
       [amount](const Bytes&) {
         // 1 code + 4 lines of 17 + 14 + 10 + 10 + 1 = 104 bytes. There is no date-time in this
         // request.
         return concat({{0xE6},
                        line(kCharge),
                        line(amountLine(amount)),
                        line(kPresentCard),
                        line(kFiller),
                        bytesOf(kField14),
                        tenDigits(amount),
                        bytesOf(kField10),
                        {'2'}});
       },
       0xF6, 221, false, true},
      {"EbTransCan",
       [amount](char* out) { return EbTransCan(kPort, 38400, "CANCEL-TEXT", amount.c_str(), out); },
       0x6F, 69 + 11,
       [amount](const Bytes&) {
         // The caller's text follows the code directly, with no separator or fixed width, so the
         // length varies: 69 bytes for the code and four lines, plus 11 for this text. The amount
         // appears in the display line alone.
         return concat({{0x6F},
                        bytesOf("CANCEL-TEXT"),
                        line(kCharge),
                        line(amountLine(amount)),
                        line(kPresentCard),
                        line(kFiller)});
       },
       0xF7, 227, true, false},
      {"EbAmtBfCheck", [](char* out) { return EbAmtBfCheck(kPort, 38400, out); }, 0xE8, 49,
       [](const Bytes& dateTime) {
         return concat({{0xE8}, line(kBalance), line(kPresentCard), dateTime});
       },
       0xF8, 74, false, true},
  };
}

TEST_F(EbCard, TheCardsAnswerClosesTheWindowAndGoesToTheCaller) {
  for (const Transaction& t : transactions("5000")) {
    SCOPED_TRACE(t.name);
    pad->clearRecords();
    const Bytes data = sim::fillerData(t.answerLength);
    pad->customer().presentsCard(data);
    OutArea answer(t.answerLength);
    // The clock is read on both sides of the call, so a second that passes during it does no harm.
    // The texts have a fixed width with the year first, so comparing them as strings compares them
    // as times.
    const std::string before = localClockText(true);
    EXPECT_EQ(t.call(answer.data()), 0);
    const std::string after = localClockText(true);
    EXPECT_EQ(answer.written(), data);
    EXPECT_TRUE(answer.notOverrun());

    const Bytes request = onlyRequest(t.request);
    EXPECT_EQ(request.size(), t.requestSize);
    // The date-time, where the request carries one, is the local clock's at the call.
    Bytes dateTime(14, '0');
    if (t.request == 0xE5 || t.request == 0xE8) {
      // Both requests that carry a date-time end with its 14 digits.
      dateTime.assign(request.end() - 14, request.end());
      const std::string text(dateTime.begin(), dateTime.end());
      EXPECT_TRUE(text >= before && text <= after) << text;
    }
    // The date-time was copied from this same request, so its value is proved by the range check
    // above and this comparison proves the rest.
    EXPECT_EQ(request, t.payload(dateTime));
    EXPECT_EQ(received(kDeviceCheck).size(), t.checksDevice ? 1u : 0u);
    if (t.acknowledged) {
      // The call may return before the pad has recorded the ACK, so the test waits for it before
      // looking at the last code.
      EXPECT_TRUE(pad->waitForFrame(0x06).has_value());
      EXPECT_EQ(lastCode(), 0x06);
    } else {
      // The request being last shows that the device check came before it and that a successful
      // call sends no closing one.
      EXPECT_EQ(lastCode(), t.request);
    }
    EXPECT_EQ(op.openTemplate(), 0);
    EXPECT_TRUE(theApp().ebCard.readerIdle());
    EXPECT_FALSE(theApp().ebCard.link().isOpen());
  }
}

TEST_F(EbCard, TheCancellationAlsoTakesTheOtherAnswerCode) {
  const Bytes answerF0 = sim::fixedAnswer(0xF0, 227, bytesOf("F0 ANSWER"));
  pad->on(0x6F).answerAfter(300).withPayload(answerF0);
  OutArea answer(227);
  EXPECT_EQ(EbTransCan(kPort, 38400, "T", "10", answer.data()), 0);
  // The answer's first byte is its code, which is not handed to the caller; the 227 bytes after it
  // are.
  EXPECT_EQ(answer.written(), Bytes(answerF0.begin() + 1, answerF0.end()));
  EXPECT_TRUE(pad->waitForFrame(0x06).has_value());
}

TEST_F(EbCard, TheAmountLineAndTheTenDigitAmount) {
  for (const std::string amount : {"0", "70", "1234567890"}) {
    SCOPED_TRACE(amount);
    pad->clearRecords();
    pad->customer().presentsCard({});
    // 221 bytes is the length of the charge's answer, the same as in its table row.
    char answer[221];
    EXPECT_EQ(EbChargContact(kPort, 38400, kField14, amount.c_str(), kField10, "2", answer), 0);
    const Bytes request = onlyRequest(0xE6);
    ASSERT_EQ(request.size(), 104u);
    // The amount line is the second line: 1 code + 17 = 18, and it runs for 16 bytes.
    EXPECT_EQ(Bytes(request.begin() + 18, request.begin() + 34), amountLine(amount));
    // The ten digits come after the code, four lines and the 14-byte field: 1 + 68 + 14 = 83.
    EXPECT_EQ(Bytes(request.begin() + 83, request.begin() + 93), tenDigits(amount));
  }
}

TEST_F(EbCard, AnAmountThatDoesNotEndInZeroOrIsTooLongIsRefusedBeforeTheRequest) {
  struct Case {
    const char* name;
    std::function<int(char*)> call;
    std::vector<std::uint8_t> sent;  // what the pad received
  };
  // 1005 has a valid form but does not end in zero, and is refused after the device check where
  // the export makes one. 10000000000 does end in zero, so its 11 characters alone get it refused,
  // and that happens before any device check.
  const Case cases[] = {
      {"EbTransApp 1005",
       [](char* out) {
         return EbTransApp(kPort, 38400, kField3, kField20, "1", "1005", kField10, kField14, out);
       },
       {kDeviceCheck}},
      {"EbChargContact 1005",
       [](char* out) { return EbChargContact(kPort, 38400, kField14, "1005", kField10, "2", out); },
       {kDeviceCheck}},
      {"EbTransCan 1005 (no device check)",
       [](char* out) { return EbTransCan(kPort, 38400, "T", "1005", out); },
       {}},
      {"EbTransApp with 11 characters",
       [](char* out) {
         return EbTransApp(kPort, 38400, kField3, kField20, "1", "10000000000", kField10, kField14,
                           out);
       },
       {}},
      {"EbTransCan with 11 characters",
       [](char* out) { return EbTransCan(kPort, 38400, "T", "10000000000", out); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->clearRecords();
    // Sized for the longest of the answers, 345 bytes, so one area serves each of the exports.
    OutArea answer(345);
    EXPECT_EQ(c.call(answer.data()), -4);
    EXPECT_EQ(receivedCodes(), c.sent);
    EXPECT_TRUE(answer.untouched());
    EXPECT_EQ(op.windowsShown(), 0);
    EXPECT_FALSE(theApp().ebCard.link().isOpen());
  }
}

TEST_F(EbCard, ACancellationTextThatWouldNotFitOneFrameIsRefusedBeforeAnythingIsSent) {
  // The text alone fills the frame buffer, and the request adds 69 bytes to it.
  const std::string text(PadLink::kFrameBufferSize, 'x');
  OutArea answer(227);
  EXPECT_EQ(EbTransCan(kPort, 38400, text.c_str(), "10", answer.data()), -3);
  EXPECT_TRUE(pad->received().empty());
  EXPECT_TRUE(answer.untouched());
  EXPECT_FALSE(theApp().ebCard.link().isOpen());
}

TEST_F(EbCard, AReplyInsideTheQuickCheck) {
  struct Case {
    const char* name;
    std::function<void()> script;
    std::function<int(char*)> call;
    bool windowShown;
  };
  // The exports read an early NAK differently: it refuses the payment and the balance check, but
  // the charge goes on to its window. The charge is refused by ESC.
  const Case cases[] = {
      {"NAK to the payment: refused", [&] { pad->on(0xE5).nak(); },
       [](char* out) {
         return EbTransApp(kPort, 38400, kField3, kField20, "1", "10", kField10, kField14, out);
       },
       false},
      {"NAK to the balance check: refused", [&] { pad->on(0xE8).nak(); },
       [](char* out) { return EbAmtBfCheck(kPort, 38400, out); }, false},
      {"ESC to the charge: refused", [&] { pad->on(0xE6).esc(); },
       [](char* out) { return EbChargContact(kPort, 38400, kField14, "10", kField10, "2", out); },
       false},
      {"NAK to the charge: taken", [&] { pad->on(0xE6).nak(); },
       [](char* out) { return EbChargContact(kPort, 38400, kField14, "10", kField10, "2", out); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->clearRecords();
    c.script();
    OutArea answer(345);
    auto call = start([&] { return c.call(answer.data()); });
    // A charge that goes on waits in its window for a card, so the operator must end it before the
    // result can be read.
    if (c.windowShown) {
      ASSERT_TRUE(op.waitForWindow(kWindow));
      EXPECT_TRUE(op.pressKey(ui::kVkEscape));
      EXPECT_EQ(call.get(), -5);
    } else {
      EXPECT_EQ(call.get(), -3);
      // Refused: no closing device check.
      EXPECT_NE(lastCode(), kDeviceCheck);
    }
    EXPECT_TRUE(answer.untouched());
  }
  // The count runs over all four cases, so the charge that took the NAK opened the one window.
  EXPECT_EQ(op.windowsShown(), 1);
}

TEST_F(EbCard, TheOperatorsWayOfEndingTheWindow) {
  struct Case {
    const char* name;
    std::function<bool()> act;
    int result;
    bool closingCheck;
  };
  // The three ways of cancelling give -5 and a closing device check. Enter gives -4 and leaves the
  // request as the last frame.
  const Case cases[] = {
      {"Esc", [&] { return op.pressKey(ui::kVkEscape); }, -5, true},
      {"the cancel button", [&] { return op.press(ui::kIdCancel); }, -5, true},
      {"orveka_cancel", [] { return orveka_cancel() == 1; }, -5, true},
      {"Enter", [&] { return op.pressKey(ui::kVkReturn); }, -4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->clearRecords();
    OutArea answer(74);
    // Runs on its own thread because the call returns only when its window ends.
    auto call = start([&] { return EbAmtBfCheck(kPort, 38400, answer.data()); });
    ASSERT_TRUE(op.waitForWindow(kWindow));
    EXPECT_EQ(op.text(4005), "");
    EXPECT_TRUE(c.act());
    EXPECT_EQ(call.get(), c.result);
    EXPECT_TRUE(answer.untouched());
    // A cancelled call sends its closing check without waiting for the pad's reply.
    if (c.closingCheck) {
      // The balance check already sent one device check before its request, so the closing one is
      // the second.
      EXPECT_TRUE(pad->waitForFrame(kDeviceCheck, 2).has_value());
    }
    EXPECT_EQ(lastCode(), c.closingCheck ? kDeviceCheck : 0xE8);
    EXPECT_TRUE(theApp().ebCard.readerIdle());
  }
}

TEST_F(EbCard, AnAnswerTheReaderCannotTakeLeavesTheWindowToTheOperator) {
  struct Case {
    const char* name;
    std::function<void()> customer;
    std::uint8_t sent;
  };
  // Neither reply ends the call: the window stays until the operator cancels it, and the result is
  // then the operator's -5.
  const Case cases[] = {
      {"the pad gives up", [&] { pad->customer().givesUp(); }, 0x04},
      {"the customer presses ESC", [&] { pad->customer().pressesEsc(); }, 0x1B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.customer();
    OutArea answer(345);
    auto call = start([&] {
      return EbTransApp(kPort, 38400, kField3, kField20, "1", "10", kField10, kField14,
                        answer.data());
    });
    ASSERT_TRUE(op.waitForWindow(kWindow));
    // The window proves nothing by being open until the pad has sent its reply.
    ASSERT_TRUE(pad->waitForSent(c.sent).has_value());
    EXPECT_TRUE(theApp().ebCard.window().isOpen());
    EXPECT_TRUE(op.press(ui::kIdCancel));
    EXPECT_EQ(call.get(), -5);
    EXPECT_TRUE(answer.untouched());
    EXPECT_EQ(lastCode(), kDeviceCheck);
  }
}

}  // namespace
}  // namespace orveka::test
