// CashIC over the pad simulator, the operator played by the test: the account request and its
// resends, the account answer and its bounds, and each way the window can end.
#include "cards/cash_ic_account_choice.h"

#include "api/sign_pad_app.h"
#include "cards/cards_fixture.h"

namespace orveka::test {
namespace {

constexpr int kWindow = CashIcAccountChoice::kTemplateId;

using CashIc = CardCall;

// Fills the list up to the ten entries CashIC takes, so a test names just those it needs. The tail
// is "Z9" in each request made this way.
int cashIc(const std::vector<std::string>& entries, char* account) {
  std::vector<std::string> e = entries;
  e.resize(10);
  return CashIC(kPort, 38400, e[0].c_str(), e[1].c_str(), e[2].c_str(), e[3].c_str(), e[4].c_str(),
                e[5].c_str(), e[6].c_str(), e[7].c_str(), e[8].c_str(), e[9].c_str(), "Z9",
                account);
}

TEST_F(CashIc, TheRequestCarriesTheTitleTheEntriesAndTheTail) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"ten empty entries", {}},
      {"three accounts", {"110-22-333", "", "KB 9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->clearRecords();
    // Scripted before the call, because CashIC blocks this thread until its window ends.
    pad->customer().choosesAccount(bytesOf("1234567890123"));
    OutArea account(16);
    EXPECT_EQ(cashIc(c.entries, account.data()), 0);
    // The title is already 16 bytes in CP949, so it needs no padding: 2 for "< ", 8 for four
    // Hangul syllables, 2 for " >" and 4 spaces.
    Bytes expected = concat({{0xC3}, cp949("< 계좌선택 >    "), {0x1C}});
    std::vector<std::string> entries = c.entries;
    entries.resize(10);
    // An empty entry still adds its 0x1C, so the separators keep the later entries in their
    // places.
    for (const std::string& entry : entries) expected = concat({expected, bytesOf(entry), {0x1C}});
    expected = concat({expected, bytesOf("Z9")});
    EXPECT_EQ(onlyRequest(0xC3), expected);
    // A 13-byte account, its terminator, and zero bytes: nothing of an earlier answer.
    EXPECT_EQ(account.written(), zeroFilled(bytesOf("1234567890123"), 16));
    EXPECT_TRUE(account.notOverrun());
    // No ACK and no closing device check after the choice.
    EXPECT_EQ(receivedCodes(), (std::vector<std::uint8_t>{0xC3}));
    EXPECT_FALSE(theApp().cashIc.link().isOpen());
  }
  // The records were cleared before the second case, so this measures the request with three
  // entries given: 1 code + 16 title + 1 separator + 10 entry separators + 2 tail = 30, plus 10
  // for "110-22-333" and 4 for "KB 9".
  EXPECT_EQ(onlyRequest(0xC3).size(), 30u + 10 + 4);
}

TEST_F(CashIc, ALongerAccountIsCutToTheCallersSixteenBytes) {
  pad->customer().choosesAccount(bytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  OutArea account(16);
  EXPECT_EQ(cashIc({"1"}, account.data()), 0);
  // The 26 letters are cut after P, the sixteenth. The area is then full and holds no terminator,
  // so an account this long cannot be read as a C string.
  EXPECT_EQ(account.written(), bytesOf("ABCDEFGHIJKLMNOP"));
  EXPECT_TRUE(account.notOverrun());
}

TEST_F(CashIc, TwoNaksThenSilenceIsAccepted) {
  // Each NAK costs one resend. The third sending gets no reply, which counts as acceptance, so the
  // window opens.
  pad->on(0xC3).nak(2);
  pad->customer().choosesAccount(bytesOf("ACC"));
  OutArea account(16);
  EXPECT_EQ(cashIc({"1"}, account.data()), 0);
  EXPECT_EQ(received(0xC3).size(), 3u);
  EXPECT_EQ(op.windowsShown(), 1);
  EXPECT_EQ(account.written(), zeroFilled(bytesOf("ACC"), 16));
}

TEST_F(CashIc, RefusedRequests) {
  struct Case {
    const char* name;
    std::function<void()> script;
    std::size_t sends;
  };
  // ESC refuses at the first sending, while NAK refuses only at the third. Both give -3 after a
  // closing device check.
  const Case cases[] = {
      {"ESC", [&] { pad->on(0xC3).esc(); }, 1},
      {"three NAKs", [&] { pad->on(0xC3).nak(3); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->clearRecords();
    c.script();
    OutArea account(16);
    EXPECT_EQ(cashIc({"1"}, account.data()), -3);
    EXPECT_EQ(received(0xC3).size(), c.sends);
    EXPECT_EQ(lastCode(), kDeviceCheck);
    EXPECT_TRUE(account.untouched());
  }
  EXPECT_EQ(op.windowsShown(), 0);
}

TEST_F(CashIc, TheOperatorsWayOfEndingTheWindow) {
  struct Case {
    const char* name;
    std::function<bool()> act;
    int result;
    bool closingCheck;
  };
  const Case cases[] = {
      {"Esc", [&] { return op.pressKey(ui::kVkEscape); }, -5, true},
      {"the cancel button", [&] { return op.press(ui::kIdCancel); }, -5, true},
      {"Enter", [&] { return op.pressKey(ui::kVkReturn); }, -4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->clearRecords();
    OutArea account(16);
    // The call blocks until the window ends, so it runs on its own thread while this one plays the
    // operator. The future is declared after the area and destroyed first, and its destructor
    // waits for the call, so the area outlives the writes.
    auto call = start([&] { return cashIc({"1", "2"}, account.data()); });
    ASSERT_TRUE(op.waitForWindow(kWindow));
    EXPECT_EQ(op.text(4005), "");
    EXPECT_TRUE(c.act());
    EXPECT_EQ(call.get(), c.result);
    EXPECT_TRUE(account.untouched());
    EXPECT_EQ(lastCode(), c.closingCheck ? kDeviceCheck : 0xC3);
    EXPECT_TRUE(theApp().cashIc.readerIdle());
  }
}

TEST_F(CashIc, ThePadsCancelWhileTheReaderWaitsLeavesTheWindowOpen) {
  pad->customer().pressesEsc();
  OutArea account(16);
  auto call = start([&] { return cashIc({"1"}, account.data()); });
  ASSERT_TRUE(op.waitForWindow(kWindow));
  // Without this wait the window could be found open merely because the pad had not yet sent its
  // cancel.
  ASSERT_TRUE(pad->waitForSent(0x1B).has_value());
  EXPECT_TRUE(theApp().cashIc.window().isOpen());
  EXPECT_TRUE(op.press(ui::kIdCancel));
  EXPECT_EQ(call.get(), -5);
  EXPECT_TRUE(account.untouched());
}

TEST_F(CashIc, EntriesThatWouldNotFitOneFrameAreRefusedBeforeAnythingIsSent) {
  // Ten entries of 300 bytes and the 30 fixed bytes would make a request of 3030 bytes.
  const std::string entry(300, 'x');
  OutArea account(16);
  EXPECT_EQ(cashIc(std::vector<std::string>(10, entry), account.data()), -3);
  EXPECT_TRUE(pad->received().empty());
  EXPECT_TRUE(account.untouched());
}

}  // namespace
}  // namespace orveka::test
