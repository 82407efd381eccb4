// The entry subcommands (keypad, password, pin, and the e-money answers): what the customer
// entered, printed masked unless --show asks otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/signpad_fixture.h"

namespace orveka::test {
namespace {

// Runs a table of entry commands, each with a scripted customer, and compares the printed text
// with what must and must not appear. Password and card data are tried both with and without
// --show, so the table covers the mask and its removal. The same pad serves all rows, one process
// after another.
TEST_F(SignpadAgainstPad, EntryCommandsPrintTheirOutputsMasked) {
  const std::string card = "9410123456789012";
  // The same card number as the hexadecimal of its ASCII characters: '9' is 39, '4' is 34, '1' is
  // 31. Answers are printed in this form, so a leak would not show up in a search for the plain
  // digits alone.
  const std::string cardHex = "39343130313233343536373839303132";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Called without a null check, so every row needs a function here, unlike the tables that
    // allow nullptr.
    std::function<void(sim::Customer&)> customer;
    std::vector<std::string> shown;
    // May be empty, and then nothing is checked. The rows with --show leave it so, because there
    // the value is meant to appear.
    std::vector<std::string> hidden;
  } cases[] = {
      {"keypad",
       {"keypad", "--port", "5"},
       [](sim::Customer& c) { c.typesAndEnters("1234"); },
       {"keypad_call: 0", "number: 1234"},
       {}},
      {"password masked",
       {"password", "--port", "5"},
       [](sim::Customer& c) { c.typesAndEnters("9876"); },
       {"password: ****"},
       {"9876"}},
      {"password shown",
       {"password", "--port", "5", "--show"},
       [](sim::Customer& c) { c.typesAndEnters("9876"); },
       {"password: 9876"},
       {}},
      {"pin masked",
       {"pin", "--port", "5", "--text", "PIN"},
       [](sim::Customer& c) { c.entersPin("4321"); },
       {"pinField: ****************"},
       {"4321"}},
      {"balance check masked",
       {"eb", "EbAmtBfCheck", "--port", "5"},
       [&card](sim::Customer& c) { c.presentsCard(sim::Bytes(card.begin(), card.end())); },
       {"EbAmtBfCheck: 0", "answer: (74 bytes, masked; --show prints them)"},
       {card, cardHex}},
      {"balance check shown",
       {"eb", "EbAmtBfCheck", "--port", "5", "--show"},
       [&card](sim::Customer& c) { c.presentsCard(sim::Bytes(card.begin(), card.end())); },
       {"answer: " + cardHex},
       {}},
      {"payment masked",
       {"eb", "EbTransApp", "--port", "5", "001", "F20", "1", "5000", "F10", "F14"},
       [&card](sim::Customer& c) { c.presentsCard(sim::Bytes(card.begin(), card.end())); },
       {"EbTransApp: 0", "answer: (345 bytes, masked"},
       {card, cardHex}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before signpad(), which blocks until the process ends: a customer scripted
    // afterwards would be too late for the call.
    c.customer(pad_.customer());
    const ProcessResult run = signpad(c.args, inFolder());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The waiting line belongs on stderr, which keeps stdout for the results that the next line
    // looks at.
    EXPECT_TRUE(contains(run.err, "on COM5 ... Ctrl-C to cancel")) << run.err;
    for (const std::string& s : c.shown) EXPECT_TRUE(contains(run.out, s)) << run.out;
    // Hidden text is searched for in both streams, while shown text counts only on stdout. A value
    // that slipped into a message on stderr would therefore fail the row.
    for (const std::string& s : c.hidden) EXPECT_FALSE(contains(run.out + run.err, s)) << run.out;
  }
}

}  // namespace
}  // namespace orveka::test
