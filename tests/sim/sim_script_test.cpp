// Pad scripts as `signpad sim` loads them, and the trace a person reads.
#include <gtest/gtest.h>

#include <mutex>

#include "sim/pad_script.h"
#include "sim/trace_text.h"
#include "sim/utf8_to_cp949.h"
#include "support/sim_fixture.h"

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::SimulatedPad;

Bytes textBytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The payload of a request with display lines at `offsets` (UTF-8 given, CP949 sent).
Bytes requestWithLines(std::uint8_t code, std::size_t size, const std::vector<std::size_t>& offsets,
                       const std::vector<std::string>& lines) {
  // Every byte starts as the separator 0x1C, and each display line then overwrites its 16 bytes.
  // With offsets 1 and 18 the first line fills bytes 1 to 16 and byte 17 stays a separator. Each
  // offset needs 16 bytes left in `size`, and `lines` needs an entry for each offset.
  Bytes p(size, 0x1C);
  p[0] = code;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const std::string cp949 = sim::utf8ToCp949(lines[i]);
    // Zeroing the field first leaves a short line padded with zeros, not separators. A longer one
    // is cut at 16 bytes, which is eight Korean characters in CP949.
    std::fill_n(p.begin() + static_cast<std::ptrdiff_t>(offsets[i]), 16, 0);
    std::copy_n(cp949.begin(), std::min<std::size_t>(16, cp949.size()),
                p.begin() + static_cast<std::ptrdiff_t>(offsets[i]));
  }
  return p;
}

TEST(PadScript, ScriptedRepliesAndCustomerActionsApply) {
  SimulatedPad sim;
  std::string error;
  ASSERT_TRUE(
      sim::applyPadScript("# the device check needs three tries\n"
                          "on A0 nak 2   # two NAKs, then the pad's own ACK\n"
                          "customer types 5678 after 150\n",
                          sim.pad(), &error))
      << error;
  ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
  EXPECT_EQ(sim.link().deviceCheck(), LinkStatus::Ok);
  // Two scripted NAKs and the ACK after them make three requests, all within one deviceCheck call.
  EXPECT_EQ(sim.pad().receivedCount(0xA0), 3u);

  const Bytes entry = requestWithLines(0xA3, 74, {}, {});
  sim.link().sendFrame(entry.data(), static_cast<std::uint16_t>(entry.size()));
  const ReceivedFrame got = sim.link().receiveReply(1000);
  ASSERT_EQ(got.status, LinkStatus::Ok);
  // The answer is its code, the typed length as two digits, then the digits themselves: 5678 gives
  // "04" and "5678".
  EXPECT_EQ(Bytes(got.payload.begin(), got.payload.begin() + 7),
            (Bytes{0xB3, '0', '4', '5', '6', '7', '8'}));
}

TEST(PadScript, AScriptWithAnErrorIsRefusedWhole) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"on ZZ ack", "line 1"},
      {"on A0 esc\non A0 wibble", "line 2: unexpected \"wibble\""},
      {"on E3 payload", "needs hex bytes"},
      {"customer dances", "unknown customer action"},
      {"customer sign /nonexistent", "cannot read"},
      {"customer sign /tmp", "cannot read /tmp (not a regular file)"},
      {"on A0 nak -1", "\"nak\" takes a count of 1 or more, not -1"},
      {"on A0 nak 0", "\"nak\" takes a count of 1 or more, not 0"},
      {"off A0", "expected \"on\" or \"customer\""},
      // A time is a whole int in decimal, or it is not a time.
      {"on A0 after 2147483648", "unexpected \"after\""},
      {"on A0 after +-5", "unexpected \"after\""},
      {"on A0 after 5ms", "unexpected \"after\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    SimulatedPad sim;
    std::string error;
    EXPECT_FALSE(sim::applyPadScript(c.script, sim.pad(), &error));
    // `message` needs to be only a part of the error text, so a case can pin just the line number
    // or the wording that matters to it.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The device check shows whether any rule was kept. In the "on A0 esc" case, a first line
    // applied before the second failed would answer the check with ESC, and the result would not
    // be Ok.
    ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
    EXPECT_EQ(sim.link().deviceCheck(), LinkStatus::Ok);  // not even the good first line applied
  }
}

TEST(PadTrace, NamesCommandsDecodesDisplayLinesAndHidesSecrets) {
  // The mutex and the text are declared before the pad, so they are destroyed after it and outlive
  // the callback that refers to them.
  std::mutex mutex;
  std::string trace;
  sim::SimOptions options;
  options.trace = [&](const std::string& line) {
    const std::lock_guard lock(mutex);
    trace += line + "\n";
  };
  SimulatedPad sim("PDX-5000", options);
  sim.pad().customer().entersPin("8FD7B8D91C8FA1EB", 150);
  sim.pad().customer().presentsCard(textBytes("9410123456789012"), 150);
  ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);

  const std::string pinKey = "0123456789ABCDEF";
  // PIN request: text, separator, "01", the PIN key, "0406", four lines each followed by the
  // separator, "03".
  Bytes pin = {0xA4, '5', '0', '0', '0', 0x1C, '0', '1'};
  pin.insert(pin.end(), pinKey.begin(), pinKey.end());
  pin.insert(pin.end(), {'0', '4', '0', '6'});
  // Built with a dummy code byte at 0 so that the offsets count as in a whole payload; the insert
  // below skips that byte.
  const Bytes lines = requestWithLines(
      0, 71, {1, 18, 35, 52},
      {" 고객비밀번호를 ", "  입력해주세요  ", "     처리중     ", "잠시만기다리세요"});
  pin.insert(pin.end(), lines.begin() + 1, lines.end());
  // The last line ends at byte 67 of the 71, so three separators follow it. Overwriting the last
  // two with "03" leaves the one that belongs after the line.
  pin[pin.size() - 2] = '0';
  pin[pin.size() - 1] = '3';
  sim.link().sendFrame(pin.data(), static_cast<std::uint16_t>(pin.size()));
  const ReceivedFrame pinAnswer = sim.link().receiveReply(1000);
  ASSERT_EQ(pinAnswer.status, LinkStatus::Ok);
  EXPECT_EQ(pinAnswer.code(), 0xB4);

  const Bytes card = requestWithLines(0xC1, 95, {25, 42, 59, 76},
                                      {"금액      1000원", "카드를  대주세요", "", ""});
  sim.link().sendFrame(card.data(), static_cast<std::uint16_t>(card.size()));
  const ReceivedFrame cardAnswer = sim.link().receiveReply(1000);
  ASSERT_EQ(cardAnswer.status, LinkStatus::Ok);
  EXPECT_EQ(cardAnswer.code(), 0xD1);
  // The trace is read below without the mutex, so the pad has to be stopped before that.
  sim.pad().stop();

  EXPECT_NE(trace.find("PC>PAD A4 PIN request: text \"5000\", PIN key (not shown)"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("|  고객비밀번호를  |"), std::string::npos) << trace;
  EXPECT_NE(trace.find("| 금액      1000원 |"), std::string::npos) << trace;
  EXPECT_NE(trace.find("PAD>PC B4 PIN answer: PIN field ****************"), std::string::npos);
  EXPECT_NE(trace.find("D1 card answer: card data ************9012"), std::string::npos);
  // The search is for each secret in full, so the last four card digits, which the trace does
  // show, do not count as a leak.
  for (const char* secret : {"0123456789ABCDEF", "8FD7B8D91C8FA1EB", "9410123456789012"}) {
    EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
  }
}

TEST(PadTrace, DisplayLinesOfRecordedRequests) {
  SimulatedPad sim;
  ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
  // The offsets are 17 apart, 16 bytes of text and a separator. The last line fills bytes 70 to 85
  // and so ends the 86-byte payload with no separator after it.
  const Bytes start = requestWithLines(0xA7, 86, {19, 36, 53, 70},
                                       {"금액     50000원", "  서명해주세요  ", "", ""});
  sim.link().sendFrame(start.data(), static_cast<std::uint16_t>(start.size()));
  const auto frame = sim.pad().waitForFrame(0xA7);
  ASSERT_TRUE(frame);
  // The two lines sent as 16 zero bytes come back as empty strings and keep their places, so the
  // result still has four entries.
  EXPECT_EQ(sim::displayLines(frame->payload()),
            (std::vector<std::string>{"금액     50000원", "  서명해주세요  ", "", ""}));
  // A byte that is no code page 949 text shows as '?', and the trace goes on.
  EXPECT_EQ(sim::cp949ToUtf8(Bytes{'a', 0xFF, 'b'}), "a?b");
}

}  // namespace
}  // namespace orveka
