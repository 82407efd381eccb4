// signpad config: every setting set, shown and unset, and no key ever printed.
#include <gtest/gtest.h>

#include <string>

#include "tools/signpad_fixture.h"

namespace orveka::test {
namespace {

// Checks the config subcommand from both sides of one temporary settings store. Values set through
// the tool are read back with settings.get, and what the store holds is then compared with the
// text of config show. Both real keys go in through standard input, and no output checked here may
// contain them.
TEST(SignpadCommand, ConfigSetsEverythingAndNeverShowsAKey) {
  test::TempSettings settings;
  const std::string key = "0123456789ABCDEF";
  const std::string master = "FEDCBA9876543210";
  const ProcessResult empty = signpad({"config", "show"});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_TRUE(contains(empty.out, "Sign-Model: not set")) << empty.out;

  EXPECT_EQ(signpad({"config", "set", "model", "PDX-5020"}).exitCode, 0);
  EXPECT_EQ(signpad({"config", "set", "mode", "1"}).exitCode, 0);
  EXPECT_EQ(signpad({"config", "set", "COM5", "/dev/ttyUSB0"}).exitCode, 0);
  ProcessOptions fromStdin;
  // The newline only ends the input line: the stored value is compared with the bare key further
  // down.
  fromStdin.input = key + "\n";
  const ProcessResult setKey = signpad({"config", "set", "sign-key"}, fromStdin);
  EXPECT_EQ(setKey.exitCode, 0);
  EXPECT_FALSE(contains(setKey.out + setKey.err, key));
  fromStdin.input = master + "\n";
  // The dash and the missing value used for sign-key both make the tool read the key from standard
  // input.
  EXPECT_EQ(signpad({"config", "set", "master-key", "-"}, fromStdin).exitCode, 0);
  // Written straight to the store, past the tool, so that config show has a malformed key to
  // report.
  settings.set("Pin-Key", "not a key");

  std::string stored;
  ASSERT_TRUE(settings.get("Sign-Model", &stored));
  // The model is stored as ten bytes, eight characters and two zero bytes. The length must be
  // given, because a string built from the literal alone would stop at the first zero.
  EXPECT_EQ(stored, std::string("PDX-5020\0\0", 10));
  ASSERT_TRUE(settings.get("Sign-Key", &stored));
  EXPECT_EQ(stored, key);
  ASSERT_TRUE(settings.get("Sign-MasterKey", &stored));
  EXPECT_EQ(stored, master);

  const ProcessResult show = signpad({"config", "show"});
  EXPECT_EQ(show.exitCode, 0);
  EXPECT_TRUE(contains(show.out, "Sign-Model: PDX-5020"));
  EXPECT_TRUE(contains(show.out, "COM5: /dev/ttyUSB0"));
  EXPECT_TRUE(contains(show.out, "Sign-Key: set, well formed"));
  EXPECT_TRUE(contains(show.out, "Sign-MasterKey: set, well formed"));
  EXPECT_TRUE(contains(show.out, "Pin-Key: set, malformed"));
  // The malformed value counts as a secret too: show may say that it is malformed but may not
  // quote it.
  for (const std::string& secret : {key, master, std::string("not a key")}) {
    EXPECT_FALSE(contains(show.out + show.err, secret)) << secret;
  }
  EXPECT_EQ(signpad({"config", "unset", "COM5"}).exitCode, 0);
  EXPECT_FALSE(settings.get("COM5", &stored));
}

}  // namespace
}  // namespace orveka::test
