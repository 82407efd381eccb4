// The card and picture subcommands: rf, qr, an e-money call and cashic, their outputs masked.
#include <gtest/gtest.h>

#include <string>

#include "tools/signpad_fixture.h"

namespace orveka::test {
namespace {

// Runs each subcommand as its own process against the simulated pad and reads the exit code and
// the two output streams. What the customer does is scripted on pad_ before the command that needs
// it starts, since signpad() returns only when the process has ended. Card and account numbers
// must come back masked, and a failed call must explain itself on stderr, or in the JSON line when
// --json is given.
TEST_F(SignpadAgainstPad, CardAndPictureCommands) {
  const std::string card = "9410123456789012";
  pad_.customer().presentsCard(sim::Bytes(card.begin(), card.end()));
  const ProcessResult rf = signpad({"rf", "--port", "5", "--amount", "5000"});
  EXPECT_EQ(rf.exitCode, 0) << rf.out << rf.err;
  EXPECT_TRUE(contains(rf.out, "card: ************9012")) << rf.out;
  // The last four digits are meant to show, so the search is for digits from the front. A search
  // for all sixteen would pass even if the first twelve leaked.
  EXPECT_FALSE(contains(rf.out + rf.err, "941012345678"));

  const std::string picture = settings_.root() + "/qr.bmp";
  // The content is no real picture: the call below returns 0 with these hundred bytes, so only a
  // readable file matters here.
  writeFile(picture, std::string(100, 'Q'));
  const ProcessResult qr = signpad({"qr", "--port", "5", "--file", picture});
  EXPECT_EQ(qr.exitCode, 0) << qr.out << qr.err;
  EXPECT_TRUE(contains(qr.out, "qrcode_call: 0"));
  const ProcessResult missing = signpad({"qr", "--port", "5", "--file", picture + ".none"});
  // A negative result becomes a positive exit status: -1 gives 11 here, as -5 gives 15 where a
  // call is cancelled.
  EXPECT_EQ(missing.exitCode, 11);  // -1
  // The error line says which failure it was, in the library's words.
  EXPECT_TRUE(contains(missing.err, "qrcode_call returned -1 (FILE_FAILED): ") &&
              contains(missing.err, ": the QR picture cannot be read: " + picture +
                                        ".none: No such file or directory\n"))
      << missing.err;
  const ProcessResult json = signpad({"qr", "--port", "5", "--file", picture + ".none", "--json"});
  EXPECT_TRUE(contains(json.out, ": the QR picture cannot be read: ")) << json.out;
  EXPECT_FALSE(contains(qr.err, "cannot be read"));
  const ProcessResult eb = signpad({"eb", "EbTermInstal", "--port", "5", "1"});
  EXPECT_EQ(eb.exitCode, 0) << eb.out << eb.err;
  EXPECT_TRUE(contains(eb.out, "answer: "));
  const std::string account = "1234567890123";
  pad_.customer().choosesAccount(sim::Bytes(account.begin(), account.end()));
  const ProcessResult cash =
      signpad({"cashic", "--port", "5", "--accounts", "A,B,C", "--tail", "00"});
  EXPECT_EQ(cash.exitCode, 0) << cash.out << cash.err;
  // Thirteen digits come out as nine stars and the last four, so the mask keeps the length of the
  // number.
  EXPECT_TRUE(contains(cash.out, "*********0123")) << cash.out;
  EXPECT_FALSE(contains(cash.out, account));
}

}  // namespace
}  // namespace orveka::test
