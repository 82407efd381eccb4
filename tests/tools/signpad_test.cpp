// The signpad command as an integrator runs it from the shell, against a simulated pad.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sign/bitmap/sign_bitmap_writer.h"
#include "sim/pad_simulator.h"
#include "sim/sign_data_answer.h"
#include "sim/utf8_to_cp949.h"
#include "support/fake_device_tree.h"
#include "support/process_run.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"

namespace orveka {
namespace {

using test::ProcessOptions;
using test::ProcessResult;
using test::runProcess;

// Runs the executable that ORVEKA_SIGNPAD names as a process of its own and waits for its end.
// Nothing in memory carries over from one call to the next: settings, environment, working folder
// and the simulated pad are what successive calls share.
ProcessResult signpad(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
  return runProcess(ORVEKA_SIGNPAD, args, options);
}

// An empty part is found in any text, so a check with one proves nothing; runTable skips its
// second check for that reason.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The first line a user sees: standard output's, else standard error's.
std::string firstLine(const ProcessResult& run) {
  // Standard error counts only when standard output is wholly empty, so a run that prints a result
  // and a warning is judged by the result. Without a newline, find gives npos and substr returns
  // the whole text; with no output at all the result is an empty string.
  const std::string& text = run.out.empty() ? run.err : run.out;
  return text.substr(0, text.find('\n'));
}

// Joins the arguments with spaces as a label for SCOPED_TRACE, so a failing table row can be told
// from its neighbours. Nothing is quoted, so an argument with a space in it looks like two.
std::string commandLine(const std::vector<std::string>& args) {
  std::string line = "signpad";
  for (const auto& a : args) line += " " + a;
  return line;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are flushed
// before the next line starts a process that reads the file. Binary mode keeps them unchanged, and
// an existing file is replaced.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// One row of a table of invocations.
struct Invocation {
  // The defaults let a usage-error row stop after three values. The constructor is also what
  // emplace_back calls for the rows that are added in a loop.
  Invocation(std::vector<std::string> a, int code, std::string first, std::string shows = "",
             std::function<void(sim::Customer&)> acts = nullptr, bool reaches = false,
             std::string in = "")
      : args(std::move(a)),
        exitCode(code),
        firstLine(std::move(first)),
        alsoShows(std::move(shows)),
        customer(std::move(acts)),
        reachesPad(reaches),
        input(std::move(in)) {}
  // The arguments after the program name, which signpad() supplies.
  std::vector<std::string> args;
  // The expected status: 0 for success, 1 for something that cannot be read or decoded, 2 for a
  // usage error, and 10 + n when a library call returned -n, so -5 is 15.
  int exitCode;
  std::string firstLine;  // what the first line of output starts with
  std::string alsoShows;  // somewhere in stdout or stderr (empty: not checked)
  std::function<void(sim::Customer&)> customer;  // what the customer does, if anything
  bool reachesPad = false;                       // false: not one byte may go to the pad
  // Text for the command's standard input, where key values are read from.
  std::string input;
};

// A simulated pad on port 5 of a fresh settings folder, and the operator's side headless.
class SignpadAgainstPad : public ::testing::Test {
 protected:
  // The fixture's members are constructed before SetUp runs, so the pad already has its device
  // path here. The environment variable has to be set in the test process because the command
  // started later inherits it.
  void SetUp() override {
    ::setenv("ORVEKA_UI", "headless", 1);
    settings_.setModel("PDX-5000");
    test::storeTestSignKeys(settings_);
    // Sixteen upper-case hexadecimal digits, the only form of key that `config set` takes, so
    // commands that need this key find it well formed.
    settings_.set("Pin-Key", "00112233445566AA");
    // This is what makes `--port 5` in the tests lead to the simulator; a test that wants a port
    // without a device uses another number.
    settings_.setPort(5, pad_.devicePath());
  }
  // Environment variables outlive the fixture, so this one is removed before another test in the
  // same process can inherit it.
  void TearDown() override { ::unsetenv("ORVEKA_UI"); }

  // Starts the command in the settings folder, so files it names relatively, such as outfile.bmp
  // or p.png, land there and the tests know where to look. Each call returns a new object that a
  // test may go on to change.
  ProcessOptions inFolder() const {
    ProcessOptions options;
    options.workingDirectory = settings_.root();
    return options;
  }

  // Runs the rows in order against one pad and one settings folder, so a row sees what earlier
  // rows changed: `config unset model` is what makes the next `config show` print "not set". The
  // checks are EXPECTs, so one failing row does not keep the others from running.
  void runTable(const std::vector<Invocation>& table) {
    for (const Invocation& row : table) {
      SCOPED_TRACE(commandLine(row.args));
      // Without this the bytes of an earlier row would still be in received(), and the check that
      // nothing was sent would fail for the wrong row.
      pad_.clearRecords();
      // The customer's act has to be arranged before the command starts, because signpad() returns
      // only after the command has ended.
      if (row.customer) row.customer(pad_.customer());
      ProcessOptions options = inFolder();
      options.input = row.input;
      const ProcessResult run = signpad(row.args, options);
      EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
      // rfind with position 0 can match only at the start, so this is a prefix test. An empty
      // expectation matches anything, which the `config unset model` row uses.
      EXPECT_EQ(firstLine(run).rfind(row.firstLine, 0), 0u) << firstLine(run);
      if (!row.alsoShows.empty()) {
        EXPECT_TRUE(contains(run.out + run.err, row.alsoShows)) << run.out << run.err;
      }
      // Only the rows that must stay silent are checked. A row with reachesPad set may send bytes,
      // but nothing here proves that it did.
      if (!row.reachesPad) {
        EXPECT_TRUE(pad_.received().empty());
      }
    }
  }

  // Declared before the pad, so it is destroyed after it: the settings folder is still there while
  // the simulator shuts down.
  test::TempSettings settings_;
  // The simulator belongs to the test process, not to the command, so a test can prepare the
  // customer and read the received bytes directly. GoogleTest builds a new fixture for each test,
  // so no pad state passes between tests.
  sim::PadSimulator pad_;
};

// A successful keypad entry, shared by the rows and commands that need one but do not care which
// digits were typed.
const auto typesDigits = [](sim::Customer& c) { c.typesAndEnters("1234"); };

// One table covers help, usage errors, unreadable input and real calls. The row order matters only
// near the end, where the model is unset, shown as unset and then stored again for whatever comes
// after.
TEST_F(SignpadAgainstPad, InvocationsGiveTheirExitStatusAndFirstLine) {
  const std::string folder = settings_.root();
  ::mkdir((folder + "/dir").c_str(), 0700);
  // A folder given where a regular file is expected: it exists and has a name, yet cannot be read
  // as a file, which is what the status 1 rows need.
  const std::string dir = folder + "/dir";
  writeFile(folder + "/sign-dir.script", "customer sign " + dir + "\n");
  // A count below the smallest allowed one, 1, so the script is refused when it is read.
  writeFile(folder + "/nak.script", "on A0 nak -1\n");
  // The texts are the starts of lines, so a row can stop before wording it does not care about:
  // "Value 256 not in range" leaves out the limits that the row for 0 spells out.
  std::vector<Invocation> table = {
      // Help everywhere, on stdout with status 0, and nothing sent even with --port.
      {{"--help"}, 0, "usage: signpad [OPTIONS] SUBCOMMAND", "Exit status:"},
      {{"-h"}, 0, "usage: signpad [OPTIONS] SUBCOMMAND"},
      {{"--version"}, 0, "signpad "},
      {{"help"}, 0, "usage: signpad [OPTIONS] SUBCOMMAND"},
      {{"help", "keypad"}, 0, "usage: signpad keypad [OPTIONS]", "--timeout SECONDS"},
      {{"help", "eb", "EbTransApp"}, 0, "usage: signpad eb EbTransApp [OPTIONS] F3 F20 F1 AMOUNT"},
      {{"help", "bogus"}, 2, "signpad help: no command \"bogus\""},
      {{"keypad", "--port", "5", "-h"}, 0, "usage: signpad keypad [OPTIONS]"},
      {{"config", "--help"}, 0, "usage: signpad config [OPTIONS] SUBCOMMAND"},
      {{"config", "set", "-h"}, 0, "usage: signpad config set [OPTIONS] NAME [VALUE]"},
      {{"eb", "EbAmtBfCheck", "--port", "5", "--help"}, 0, "usage: signpad eb EbAmtBfCheck"},
      {{"sim", "--help"}, 0, "usage: signpad sim [OPTIONS]", "Script lines:"},
      {{"demo", "-h"}, 0, "usage: signpad demo [OPTIONS]"},
      // Usage errors: one line saying what was wrong, then the usage; status 2, nothing sent.
      {{}, 2, "signpad: A subcommand is required", "see 'signpad --help'"},
      {{"bogus"}, 2, "signpad: no command \"bogus\""},
      {{"sgin"}, 2, "signpad: no command \"sgin\" (did you mean 'sign'?)", "see 'signpad --help'"},
      {{"help", "prots"}, 2, "signpad help: no command \"prots\" (did you mean 'ports'?)"},
      {{"keypad", "--port", "5", "oops", "extra"},
       2,
       "signpad keypad: The following arguments were not expected:",
       "see 'signpad keypad --help'"},
      {{"keypad", "--port", "5", "--frob"},
       2,
       "signpad keypad: The following argument was not expected: --frob"},
      {{"keypad"}, 2, "signpad keypad: --port is required"},
      {{"keypad", "--port"}, 2, "signpad keypad: --port: 1 required N:INT in [1 - 255] missing"},
      {{"keypad", "--port", "0"}, 2, "signpad keypad: --port: Value 0 not in range 1 to 255"},
      {{"keypad", "--port", "256"}, 2, "signpad keypad: --port: Value 256 not in range"},
      {{"keypad", "--port", "x"}, 2, "signpad keypad: --port: Value x not in range"},
      {{"keypad", "--port", "5", "--timeout", "0"}, 2, "signpad keypad: --timeout: Value 0"},
      // A limit that could never be reached is no limit.
      {{"keypad", "--port", "5", "--timeout", "nan"}, 2, "signpad keypad: --timeout: "},
      {{"keypad", "--port", "5", "--timeout", "-NaN"}, 2, "signpad keypad: --timeout: "},
      {{"keypad", "--port", "5", "--timeout", "inf"}, 2, "signpad keypad: --timeout: "},
      {{"keypad", "--port", "5", "--timeout=-1"}, 2, "signpad keypad: --timeout: "},
      {{"keypad", "--port", "5", "--wait-limit", "nan"}, 2, "signpad keypad: --wait-limit: "},
      {{"keypad", "--port", "5", "--wait-limit", "inf"}, 2, "signpad keypad: --wait-limit: "},
      {{"keypad", "--port", "5", "--wait-limit=-1"}, 2, "signpad keypad: --wait-limit: "},
      {{"keypad", "--port", "5", "--wait-limit", "0.0001"}, 2, "signpad keypad: --wait-limit: "},
      {{"eb", "EbAmtBfCheck", "--port", "5", "--wait-limit", "x"},
       2,
       "signpad eb EbAmtBfCheck: --wait-limit: "},
      {{"keypad", "--port", "5", "--events"}, 2, "signpad keypad: --events requires --json"},
      {{"sign", "--port", "5"}, 2, "signpad sign: --amount is required"},
      {{"sign", "--port", "5", "--amount", "-100"}, 2, "signpad sign: "},
      {{"sign", "--port", "5", "--amount", "12a"},
       2,
       "signpad sign: --amount: an amount is 1 to 10 decimal digits, not \"12a\""},
      {{"sign", "--port", "5", "--amount", "12345678901"}, 2, "signpad sign: --amount: an amount"},
      {{"rf", "--port", "5", "--amount", "ABCDEFGH10"}, 2, "signpad rf: --amount: an amount"},
      {{"eb", "EbTransApp", "--port", "5", "001", "F20", "1", "-100", "F10", "F14"},
       2,
       "signpad eb EbTransApp: "},
      {{"eb", "EbTransCan", "--port", "5", "TEXT", "50x0"},
       2,
       "signpad eb EbTransCan: AMOUNT: an amount is 1 to 10 decimal digits"},
      {{"eb"}, 2, "signpad eb: A subcommand is required"},
      {{"eb", "Nope", "--port", "5"}, 2, "signpad eb: no command \"Nope\""},
      {{"eb", "EbTransCan2", "--port", "5", "only-one"},
       2,
       "signpad eb EbTransCan2: LINE is required"},
      {{"pin", "--port", "5"}, 2, "signpad pin: --text is required"},
      {{"qr", "--port", "5", "--file", "x", "--prefix", "ABC"}, 2, "signpad qr: --prefix: takes 2"},
      {{"cashic", "--port", "5", "--accounts", "1,2,3,4,5,6,7,8,9,10,11"}, 2, "signpad cashic: "},
      {{"test", "--port", "5", "--model", "PDX-9999"},
       2,
       "signpad test: --model: \"PDX-9999\" is not a pad model"},
      {{"demo", "--model", "PDX-9"}, 2, "signpad demo: --model: \"PDX-9\" is not a pad model"},
      {{"config"}, 2, "signpad config: A subcommand is required"},
      {{"config", "set", "model", "PDX-9999"},
       2,
       "signpad config set: \"PDX-9999\" is not a pad model: PDX-5000, PDX-5020 or PDX-IMG"},
      {{"config", "set", "model", "pdx-5000"}, 2, "signpad config set: \"pdx-5000\" is not a pad"},
      {{"config", "set", "model", "PDX-5000", "extra"},
       2,
       "signpad config set: The following argument was not expected: extra"},
      {{"config", "set", "colour", "blue"}, 2, "signpad config set: unknown setting \"colour\""},
      {{"config", "set", "COM0", "/dev/ttyUSB0"}, 2, "signpad config set: unknown setting"},
      // The library reads no port setting over 4096 bytes.
      {{"config", "set", "COM7", "/dev/" + std::string(4092, 'x')},
       2,
       "signpad config set: COM7: a device path has 4096 bytes at most, not 4097"},
      {{"config", "set", "sign-key", "0123456789ABCDEF"},
       2,
       "signpad config set: a key value is read from standard input"},
      {{"config", "set", "sign-key"},
       2,
       "signpad config set: a key value is 16 upper-case hexadecimal digits",
       "",
       nullptr,
       false,
       "0123456789abcdef\n"},
      {{"decode"}, 2, "signpad decode: give the sign data with --hex or with --file"},
      {{"decode", "--hex", "00"}, 2, "signpad decode: sign data is 8 to 1536 bytes"},
      {{"decode", "--hex", "ABC"}, 2, "signpad decode: --hex takes pairs of hexadecimal digits"},
      {{"decode", "--hex", "1Z"}, 2, "signpad decode: --hex takes pairs"},
      {{"decode", "--hex", "0011223344556677", "--key", "0123456789ABCDEF"},
       2,
       "signpad decode: keys are not taken from the command line"},
      {{"sim", "--pace", "1234"}, 2, "signpad sim: --pace: "},
      {{"sim", "--write-setting", "LPT1"}, 2, "signpad sim: --write-setting: \"LPT1\" is not"},
      // What cannot be read is a clear error (status 1), never an abort.
      {{"decode", "--file", dir}, 1, "signpad: " + dir + " is not a regular file"},
      {{"decode", "--file", dir, "--json"}, 1, "{\"command\":\"decode\""},
      {{"sim", "--script", dir}, 1, "signpad sim: cannot read " + dir},
      {{"sim", "--signature", dir}, 1, "signpad sim: signature: cannot read " + dir},
      {{"sim", "--script", folder + "/sign-dir.script"},
       1,
       "signpad sim: " + folder + "/sign-dir.script: line 1: cannot read " + dir},
      {{"sim", "--script", folder + "/nak.script"},
       1,
       "signpad sim: " + folder + "/nak.script: line 1: \"nak\" takes a count of 1 or more"},
      // Calls: the export's result in the first line, 10 + n for -n.
      {{"keypad", "--port", "5", "--speed", "1234"},
       0,
       "keypad_call: 0 (done)",
       "warning: --speed 1234 is not 9600, 19200 or 38400: the library opens the line at 38400",
       typesDigits,
       true},
      {{"keypad", "--port", "5", "--timeout", "1"},
       15,
       "keypad_call: -5 (cancelled on the PC)",
       "signpad: no answer within 1 s; cancelling",
       nullptr,
       true},
      // The library's own bound on the customer's wait, for every call command.
      {{"keypad", "--port", "5", "--wait-limit", "0.4", "--timeout", "30"},
       15,
       "keypad_call: -5 (cancelled on the PC)",
       "the customer did not act within 0.4 s",
       nullptr,
       true},
      {{"sign", "--port", "5", "--amount", "100", "--wait-limit", "0.4", "--timeout", "30"},
       15,
       "sign_call: -5",
       "the customer did not act within 0.4 s",
       nullptr,
       true},
      {{"keypad", "--port", "5", "--wait-limit", "0"}, 0, "keypad_call: 0", "", typesDigits, true},
      {{"keypad", "--port", "9"},
       11,
       "keypad_call: -1 (the port cannot be opened or is in use)",
       "signpad: keypad_call returned -1 (PORT_NOT_FOUND): the port cannot be opened"},
      {{"config", "show", "--json"}, 0, "{\"command\":\"config show\""},
      // An unset model reads as such, not as an empty text.
      {{"config", "unset", "model"}, 0, ""},
      {{"config", "show"}, 0, "settings folder: ", "  Sign-Model: not set\n"},
      {{"config", "set", "model", "PDX-5000"}, 0, "Sign-Model = PDX-5000"},
      {{"ports", "--json"}, 0, "{\"command\":\"ports\""},
  };
  // Every call command, and each e-money export, answers --help without a port.
  for (const char* command : {"sign", "test", "keypad", "pin", "password", "rf", "qr", "cashic",
                              "eb", "decode", "ports", "config"}) {
    // The expected text ends after the command's name, as what follows differs: some print
    // [OPTIONS] alone and others, such as config, a SUBCOMMAND too.
    table.emplace_back(std::vector<std::string>{command, "--help"}, 0,
                       std::string("usage: signpad ") + command);
  }
  // Port 9 gets a path that does not exist before the table runs. The row for `--port 9` thus
  // fails on opening the device, which is -1 from the library and 10 + 1 = 11 as the exit status.
  settings_.setPort(9, settings_.root() + "/no-such-device");
  runTable(table);
  // The refused model left the stored one alone.
  std::string model;
  ASSERT_TRUE(settings_.get("Sign-Model", &model));
  // The stored model is ten bytes: eight characters and two NULs. The explicit length is needed
  // because a std::string made from the literal alone would stop at the first NUL and compare only
  // eight.
  EXPECT_EQ(model, std::string("PDX-5000\0\0", 10));
}

// A usage error is one line and where the help is, never the whole help.
TEST(SignpadCommand, AUsageErrorIsOneLineAndWhereTheHelpIs) {
  // Each pair holds the arguments and the whole of standard error, hint line and final newline
  // included.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"sgin"}, "signpad: no command \"sgin\" (did you mean 'sign'?)\nsee 'signpad --help'\n"},
      {{"xyzzy"}, "signpad: no command \"xyzzy\"\nsee 'signpad --help'\n"},
      {{"keypad", "--port"},
       "signpad keypad: --port: 1 required N:INT in [1 - 255] missing\nsee 'signpad keypad "
       "--help'\n"},
  };
  for (const auto& [args, err] : cases) {
    SCOPED_TRACE(commandLine(args));
    const ProcessResult run = signpad(args);
    EXPECT_EQ(run.exitCode, 2);
    // A usage error leaves standard output empty, so a script that reads results from there gets
    // nothing it could take for one.
    EXPECT_EQ(run.out, "");
    // Equality rather than a prefix: any further line after the hint, such as the full help text,
    // makes this fail.
    EXPECT_EQ(run.err, err);
  }
}

// Writes through the command and reads back through the settings object, so both the stored bytes
// and what `config show` makes of them are checked. No pad is needed.
TEST(SignpadCommand, ConfigSetsEverythingAndNeverShowsAKey) {
  test::TempSettings settings;
  // The two keys differ, so storing one under the other's name would show in the comparisons
  // below.
  const std::string key = "0123456789ABCDEF";
  const std::string master = "FEDCBA9876543210";
  const ProcessResult empty = signpad({"config", "show"});
  // An empty settings folder is a normal state for `config show`, not an error.
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_TRUE(contains(empty.out, "Sign-Model: not set")) << empty.out;

  // The short name "model" on the command line is stored as Sign-Model, just as "sign-key" below
  // becomes Sign-Key.
  EXPECT_EQ(signpad({"config", "set", "model", "PDX-5020"}).exitCode, 0);
  EXPECT_EQ(signpad({"config", "set", "mode", "1"}).exitCode, 0);
  EXPECT_EQ(signpad({"config", "set", "COM5", "/dev/ttyUSB0"}).exitCode, 0);
  ProcessOptions fromStdin;
  // The newline ends the input line and is not part of the key: the stored value is compared with
  // the bare sixteen digits further down.
  fromStdin.input = key + "\n";
  const ProcessResult setKey = signpad({"config", "set", "sign-key"}, fromStdin);
  EXPECT_EQ(setKey.exitCode, 0);
  // Both streams are searched, since an echo of the key in a prompt or a message would disclose it
  // as much as one in the result.
  EXPECT_FALSE(contains(setKey.out + setKey.err, key));
  fromStdin.input = master + "\n";
  // A "-" as the value has the same effect as leaving it out: the key comes from standard input.
  EXPECT_EQ(signpad({"config", "set", "master-key", "-"}, fromStdin).exitCode, 0);
  // Stored directly, because `config set` refuses anything but sixteen upper-case hexadecimal
  // digits and `config show` would then have no malformed key to report.
  settings.set("Pin-Key", "not a key");

  std::string stored;
  ASSERT_TRUE(settings.get("Sign-Model", &stored));
  // The same ten-byte form as in the table test: "PDX-5020" followed by two NULs.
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
  // The malformed value is held back as well; `config show` reports only that it is set and
  // whether its form is right.
  for (const std::string& secret : {key, master, std::string("not a key")}) {
    EXPECT_FALSE(contains(show.out + show.err, secret)) << secret;
  }
  EXPECT_EQ(signpad({"config", "unset", "COM5"}).exitCode, 0);
  // get returns false for a setting that is gone; an unset port is absent, not stored as an empty
  // text.
  EXPECT_FALSE(settings.get("COM5", &stored));
}

// Builds a pad's answer to a signature request without running a pad, encrypted with the test
// keys, and cuts out the sign data as upper-case hexadecimal text that `decode --hex` accepts.
std::string signDataHex(const sim::Signature& signature) {
  const sim::SignKeySettings keys(test::kTestSignKey, test::kTestSignMasterKey);
  const sim::Bytes answer =
      sim::signDataAnswer(signature.picture(), "SERIAL0000000001", false, keys);
  // The length is two bytes, high byte first, and the data starts right after it at offset 19.
  // Bytes 01 and 20 (hexadecimal) give 0x0120 = 288 data bytes and so 576 digits. The answer has
  // to hold at least 19 + length bytes, as the loop does not check.
  const std::size_t length = std::size_t{answer[17]} << 8 | answer[18];
  std::string hex;
  // Two digits and the terminating NUL that snprintf writes.
  char pair[3];
  for (std::size_t i = 0; i < length; ++i) {
    // The zero in the format keeps two digits for small bytes, 0A rather than A; a dropped digit
    // would shift every pair after it.
    std::snprintf(pair, sizeof pair, "%02X", answer[19 + i]);
    hex += pair;
  }
  return hex;
}

// The steps build on each other: the run without keys has to come before storeTestSignKeys, and
// the run with wrong keys comes last, when the right ones are in the settings.
TEST(SignpadCommand, DecodeTakesKeysFromTheSettingsOrStdinOnly) {
  test::TempSettings settings;
  const auto signature = sim::Signature::builtIn("loop");
  // Checked before the first dereference, as builtIn returns an empty optional when it has no
  // signature to give.
  ASSERT_TRUE(signature.has_value());
  const std::string hex = signDataHex(*signature);
  const std::string out = settings.root() + "/decoded.bmp";

  // No keys stored: nothing to decrypt with.
  const ProcessResult noKeys = signpad({"decode", "--hex", hex, "--out", out});
  // Status 1, not 2: the command line is in order, and it is the keys that are not there.
  EXPECT_EQ(noKeys.exitCode, 1);
  EXPECT_TRUE(contains(noKeys.err, "key and master key are missing")) << noKeys.err;

  ProcessOptions keysIn;
  // The order is fixed by the reader: the sign key on the first line, the master key on the
  // second.
  keysIn.input = std::string(test::kTestSignKey) + "\n" + test::kTestSignMasterKey + "\n";
  const ProcessResult run = signpad({"decode", "--hex", hex, "--keys-stdin", "--out", out}, keysIn);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The preview draws with block characters. Which of the three turn up depends on the strokes, so
  // one of them is enough.
  EXPECT_TRUE(contains(run.out, "\u2580") || contains(run.out, "\u2584") ||
              contains(run.out, "\u2588"));
  EXPECT_FALSE(contains(run.out + run.err, test::kTestSignKey));
  std::ifstream file(out, std::ios::binary);
  // The inner parentheses keep this from being parsed as a function declaration; the empty braces
  // make the end-of-stream iterator.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  // 1086 is 62 bytes before the pixels plus 64 rows of 16 bytes, which is 128 pixels at one bit
  // each. It is an ASSERT because the comparison below starts at offset 62 and would read outside
  // a shorter file.
  ASSERT_EQ(bytes.size(), 1086u);
  const SignRowImage expected = SignBitmapWriter::pagePixels(signature->picture());
  // Compares the pixels with those made directly from the signature that was encrypted, so the
  // whole way through encryption, hexadecimal text and decoding must give back the same picture.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 62));

  // From the settings, and from a file.
  test::storeTestSignKeys(settings);
  // Otherwise the file of the previous run would satisfy the size check below even if this run
  // wrote none.
  std::filesystem::remove(out);
  std::string raw;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    // Turns each pair of digits back into one byte, "4F" into 79. The file thus holds the raw sign
    // data, not its hexadecimal text.
    raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  writeFile(settings.root() + "/sign.dat", raw);
  const ProcessResult fromFile =
      signpad({"decode", "--file", settings.root() + "/sign.dat", "--out", out});
  EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_EQ(std::filesystem::file_size(out), 1086u);

  // Wrong keys decrypt to noise, which is no picture.
  keysIn.input = std::string("0000000000000000\n") + test::kTestSignMasterKey + "\n";
  const ProcessResult wrong =
      signpad({"decode", "--hex", hex, "--keys-stdin", "--out", out}, keysIn);
  // The right keys are in the settings by now, so this failure also shows that `--keys-stdin` is
  // used in place of the stored keys and does not fall back on them.
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_TRUE(contains(wrong.err, "does not decode to a picture")) << wrong.err;
}

// Each case lists what standard output must contain and what neither stream may contain. The
// masked and the `--show` forms of a command are separate cases with the same customer input.
TEST_F(SignpadAgainstPad, EntryCommandsPrintTheirOutputsMasked) {
  const std::string card = "9410123456789012";
  // The card number's characters as hexadecimal byte values: '9' is 39, '4' is 34, '1' is 31. An
  // answer with `--show` is printed in this form, so the masked cases have to exclude it as well
  // as the plain digits.
  const std::string cardHex = "39343130313233343536373839303132";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(sim::Customer&)> customer;
    // The PIN case expects sixteen asterisks for a PIN of four digits, so that mask does not give
    // away the length; the password case shows one asterisk for each character.
    std::vector<std::string> shown;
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
  // The cases run in turn against the same pad, each with its customer prepared just before the
  // command. The lambdas hold the card by reference, which is valid because it outlives the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.customer(pad_.customer());
    const ProcessResult run = signpad(c.args, inFolder());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The prompt goes to standard error, so standard output holds results only.
    EXPECT_TRUE(contains(run.err, "on COM5 ... Ctrl-C to cancel")) << run.err;
    for (const std::string& s : c.shown) EXPECT_TRUE(contains(run.out, s)) << run.out;
    for (const std::string& s : c.hidden) EXPECT_FALSE(contains(run.out + run.err, s)) << run.out;
  }
}

TEST_F(SignpadAgainstPad, SignWritesTheBmpAndShowsIt) {
  // The result of builtIn is dereferenced without a check, so the name has to be one that the
  // simulator has.
  pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
  const std::string bmp = settings_.root() + "/s.bmp";
  const ProcessResult run =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", bmp}, inFolder());
  // Stops the test here if the command failed, because file_size throws for a file that does not
  // exist.
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "signature captured"));
  EXPECT_TRUE(contains(run.out, "signData: "));
  EXPECT_TRUE(contains(run.out, "\u2588") || contains(run.out, "\u2580") ||
              contains(run.out, "\u2584"));
  // The fixed size of a 128 by 64 picture at one bit a pixel: 62 + 64 * 16 bytes.
  EXPECT_EQ(std::filesystem::file_size(bmp), 1086u);

  // SignTest: stores the model, writes outfile.bmp in the working folder and the serial number.
  pad_.customer().signs(*sim::Signature::builtIn("loop"));
  // This command is given no output path, so the working folder set by inFolder decides where its
  // picture goes.
  const ProcessResult test = signpad({"test", "--port", "5", "--model", "PDX-5000"}, inFolder());
  ASSERT_EQ(test.exitCode, 0) << test.out << test.err;
  EXPECT_TRUE(contains(test.out, "SignTest: "));
  EXPECT_EQ(std::filesystem::file_size(settings_.root() + "/outfile.bmp"), 1086u);
  std::string serial;
  // Only the presence of the serial number is checked, not its value.
  EXPECT_TRUE(settings_.get("Sign-SerialNo", &serial));
}

// The signature in the other formats, from the library's copy: the PNG is the BMP's picture
// (checked by Python's zlib), the SVG one path per stroke of the points, the points every one
// the pad sent; a file that cannot be written is the picture warning and status 3.
TEST_F(SignpadAgainstPad, SignWritesThePngSvgAndPoints) {
  const std::string root = settings_.root();
  // A raw string, so that escapes such as \x89 reach Python as written and are not turned into
  // bytes by the C++ compiler. The script reads four files in a fixed order, compares their
  // contents and prints the number of points.
  const char* check = R"(
import json, struct, sys, zlib
import xml.etree.ElementTree as ET
bmp, png, svg, points = (open(p, "rb").read() for p in sys.argv[1:5])
assert png[:8] == b"\x89PNG\r\n\x1a\n"
chunks, at = {}, 8
while at < len(png):
    size, kind = struct.unpack(">I4s", png[at:at + 8])
    chunks[kind] = chunks.get(kind, b"") + png[at + 8:at + 8 + size]
    at += 12 + size
width, height, depth = struct.unpack(">IIB", chunks[b"IHDR"][:9])
assert (width, height, depth) == (128, 64, 1), (width, height, depth)
raw = zlib.decompress(chunks[b"IDAT"])
rows = [raw[y * 17 + 1:y * 17 + 17] for y in range(64)]  # filter byte, 16 bytes a row
# The BMP holds the rows bottom first, 0 = ink; the PNG top first, 0 = black.
assert all(rows[y] == bmp[62 + (63 - y) * 16:62 + (64 - y) * 16] for y in range(64))
strokes = json.loads(points)["strokes"]
paths = ET.fromstring(svg).findall(".//{http://www.w3.org/2000/svg}path")
assert len(paths) == len(strokes) > 0, (len(paths), len(strokes))
print(sum(len(s["points"]) for s in strokes))
)";
  // Both commands take the same format options, so one loop covers them. They differ in where the
  // BMP goes: `sign` is told with `--out`, while `test` uses its own fixed name.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"sign", "--amount", "5000", "--out", root + "/s.bmp"},
        std::vector<std::string>{"test", "--model", "PDX-5000"}}) {
    SCOPED_TRACE(command.front());
    const std::string bmp = command.front() == "sign" ? root + "/s.bmp" : root + "/outfile.bmp";
    pad_.clearRecords();
    // A signature is prepared for each run, since every pass of the loop is a new request to the
    // pad.
    pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
    std::vector<std::string> args = command;
    // The three file names are relative and so end up in the working folder; the second pass
    // writes over the files of the first.
    for (const char* a :
         {"--port", "5", "--png", "p.png", "--svg", "p.svg", "--points", "p.json", "--json"}) {
      args.push_back(a);
    }
    const ProcessResult run = signpad(args, inFolder());
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The report repeats the names as they were given, without the folder, and keeps the order
    // png, svg, points.
    EXPECT_TRUE(contains(run.out,
                         "\"png\":{\"text\":\"p.png\"},\"svg\":{\"text\":\"p.svg\"},"
                         "\"points\":{\"text\":\"p.json\"}"))
        << run.out;
    // With -c, Python puts "-c" itself in sys.argv[0], so the four paths are argv[1] to argv[4]
    // and must stay in the order that the script unpacks: BMP, PNG, SVG, points.
    const ProcessResult parsed = runProcess(
        "/usr/bin/python3", {"-c", check, bmp, root + "/p.png", root + "/p.svg", root + "/p.json"});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    // The script's only output is the point count. The ASSERT above guarantees that it got as far
    // as printing it, without which stoi would throw.
    EXPECT_GT(std::stoi(parsed.out), 0);
  }
  pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
  // The BMP can be written here and only the SVG's folder is absent, so the status comes from one
  // extra format alone.
  const ProcessResult unwritable =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", root + "/s.bmp", "--svg",
               root + "/missing/p.svg", "--json"},
              inFolder());
  EXPECT_EQ(unwritable.exitCode, 3) << unwritable.out << unwritable.err;
  EXPECT_TRUE(contains(unwritable.err,
                       "signpad: warning: the sign data came, but no svg was "
                       "written to " +
                           root + "/missing/p.svg: No such file or directory"))
      << unwritable.err;
  EXPECT_TRUE(contains(unwritable.out, "\"exitStatus\":3,\"error\":\"the sign data came"))
      << unwritable.out;
}

// --events: every event of the call as a JSON line on stderr, CALL_STARTED first and
// CALL_ENDED with the result last, the pen's points in between; an entry's digits never.
TEST_F(SignpadAgainstPad, EventsAreJsonLinesOnStderr) {
  // Lines that do not start with a brace are skipped, because the prompt for the user shares
  // standard error with the events. The script insists on the key order, on the function named in
  // argv[1], on pen positions inside 128 by 64 and on -1 for both coordinates of other events. It
  // prints the kinds without PEN, then the number of pen points and the last event's result.
  const char* check = R"(
import json, sys
kinds, points = [], 0
for line in sys.stdin.read().splitlines():
    if not line.startswith("{"):
        continue
    event = json.loads(line)
    assert list(event) == ["kind", "function", "ms", "x", "y", "result"], list(event)
    assert event["function"] == sys.argv[1], event
    kinds.append(event["kind"])
    points += event["kind"] == "PEN"
    if event["kind"] == "PEN":
        assert 0 <= event["x"] < 128 and 0 <= event["y"] < 64, event
    else:
        assert event["x"] == event["y"] == -1, event
assert kinds[0] == "CALL_STARTED" and kinds[-1] == "CALL_ENDED", kinds
print(" ".join(k for k in kinds if k != "PEN"), points, event["result"])
)";
  pad_.customer().signs(*sim::Signature::builtIn("loop"));
  const ProcessResult sign = signpad({"sign", "--port", "5", "--amount", "5000", "--out",
                                      settings_.root() + "/s.bmp", "--json", "--events"},
                                     inFolder());
  ASSERT_EQ(sign.exitCode, 0) << sign.err;
  ProcessOptions feed;
  // What the command wrote to standard error becomes the standard input of the checking script.
  feed.input = sign.err;
  const ProcessResult signEvents = runProcess("/usr/bin/python3", {"-c", check, "sign_call"}, feed);
  ASSERT_EQ(signEvents.exitCode, 0) << signEvents.err << sign.err;
  // The four opening events in the order they must come: the window opens only after the pad has
  // taken the request.
  EXPECT_EQ(signEvents.out.rfind("CALL_STARTED PAD_READY REQUEST_TAKEN WINDOW_OPENED", 0), 0u)
      << signEvents.out;
  // The script leaves PEN out of its list, so PEN_UP stands directly before WINDOW_CLOSED however
  // many points there were.
  EXPECT_TRUE(contains(signEvents.out, "PEN_UP WINDOW_CLOSED CALL_ENDED ")) << signEvents.out;
  EXPECT_TRUE(contains(sign.err, "waiting for the signature on COM5")) << sign.err;
  EXPECT_FALSE(contains(sign.err, "\x1b[")) << sign.err;  // no drawing among the lines

  pad_.customer().typesAndEnters("908172");
  const ProcessResult keypad = signpad({"keypad", "--port", "5", "--json", "--events"}, inFolder());
  ASSERT_EQ(keypad.exitCode, 0) << keypad.err;
  feed.input = keypad.err;
  const ProcessResult keypadEvents =
      runProcess("/usr/bin/python3", {"-c", check, "keypad_call"}, feed);
  ASSERT_EQ(keypadEvents.exitCode, 0) << keypadEvents.err << keypad.err;
  // No pen points and a result of 0: the two numbers that follow CALL_ENDED in the script's
  // output.
  EXPECT_TRUE(contains(keypadEvents.out, " 0 0")) << keypadEvents.out;
  EXPECT_FALSE(contains(keypad.err, "908172"));
  // The whole number could be absent while single digits leak, one event each. These look for a
  // JSON text that ends in 9, the first digit typed, or starts with 8, the third.
  EXPECT_FALSE(contains(keypad.err, "9\",") || contains(keypad.err, "\"8"));
}

// On a terminal the strokes are drawn as they come, in the room there is (the full preview, or
// the small one in Braille cells), and taken off before the report; a pipe gets no drawing.
TEST_F(SignpadAgainstPad, TheStrokesAreDrawnLiveOnATerminal) {
  ::setenv("TERM", "xterm", 1);
  // Each case is a terminal size with marks of the drawing expected there. A half-block line shows
  // two pixel rows and a Braille line four, so 64 rows take 32 or 16 lines; the cursor moves of 34
  // and 18 lines are two more in each case. The bytes E2 A0 begin the UTF-8 form of the first
  // Braille characters.
  struct Case {
    int columns, lines;
    std::string drawn;   // a character only that drawing has
    std::string erased;  // back to the drawing's first line, the rest cleared
  } cases[] = {
      {140, 50, "\u2584", "\x1b[34A\x1b[J"},
      {80, 24, "\xe2\xa0", "\x1b[18A\x1b[J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    pad_.customer().signs(*sim::Signature::builtIn("loop"));
    ProcessOptions options = inFolder();
    // The size is given for standard error, where the drawing goes; the report is still read from
    // standard output.
    options.errorTerminalColumns = c.columns;
    options.errorTerminalLines = c.lines;
    const ProcessResult run = signpad(
        {"sign", "--port", "5", "--amount", "5000", "--out", settings_.root() + "/s.bmp"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::size_t waiting = run.err.find("waiting for the signature on COM5");
    const std::size_t drawn = run.err.find(c.drawn);
    ASSERT_NE(waiting, std::string::npos) << run.err;
    EXPECT_NE(drawn, std::string::npos) << run.err;
    // npos is the largest possible value, so this comparison alone would hold for a drawing that
    // never came. The check before it covers that case.
    EXPECT_GT(drawn, waiting);
    // Looks for the cursor-up of this drawing's own height followed by the clear, which shows that
    // the drawing was taken off whole.
    EXPECT_NE(run.err.rfind(c.erased), std::string::npos) << run.err;
    EXPECT_TRUE(contains(run.out, "signature captured"));
  }
  // Too small a terminal: no drawing at all.
  pad_.customer().signs(*sim::Signature::builtIn("loop"));
  ProcessOptions small = inFolder();
  small.errorTerminalColumns = 60;
  // Fifteen lines are fewer than the 18 that the small drawing moves back over.
  small.errorTerminalLines = 15;
  const ProcessResult tiny = signpad(
      {"sign", "--port", "5", "--amount", "5000", "--out", settings_.root() + "/s.bmp"}, small);
  EXPECT_EQ(tiny.exitCode, 0) << tiny.err;
  // No escape sequence of any kind, not just no picture: a tool that drew nothing but still moved
  // the cursor would fail here.
  EXPECT_FALSE(contains(tiny.err, "\x1b[")) << tiny.err;
  ::unsetenv("TERM");

  pad_.customer().signs(*sim::Signature::builtIn("loop"));
  const ProcessResult piped =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", settings_.root() + "/s.bmp"},
              inFolder());
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_FALSE(contains(piped.err, "\x1b[")) << piped.err;
  // "+---" belongs to the drawing's frame, which needs no escape sequence and so would slip past
  // the check above.
  EXPECT_FALSE(contains(piped.err, "+---")) << piped.err;
}

// Sign data without its picture: printed, with a warning and a status of its own.
TEST_F(SignpadAgainstPad, SignDataWithoutItsBmpIsAWarningAndStatus3) {
  // The folder does not exist, so the file cannot be created, while the exchange with the pad goes
  // through normally.
  const std::string bmp = settings_.root() + "/missing/s.bmp";
  pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
  const ProcessResult run =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", bmp}, inFolder());
  EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "signData: ")) << run.out;
  // The report leaves the picture out altogether instead of naming a file that is not there.
  EXPECT_FALSE(contains(run.out, "bmp: ")) << run.out;
  // The expected text stops after the path and a colon, so the system's reason is free to vary.
  EXPECT_TRUE(contains(run.err,
                       "signpad: warning: the sign data came, but no picture was "
                       "written to " +
                           bmp + ": "))
      << run.err;

  pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
  const ProcessResult json =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", bmp, "--json"}, inFolder());
  EXPECT_EQ(json.exitCode, 3) << json.err;
  // The JSON form carries the same failure twice, as the error beside the exit status and in the
  // list of warnings, and still holds the sign data.
  EXPECT_TRUE(contains(json.out, "\"exitStatus\":3,\"error\":\"")) << json.out;
  EXPECT_TRUE(contains(json.out, "\"warnings\":[\"the sign data came, but no picture")) << json.out;
  EXPECT_TRUE(contains(json.out, "\"signData\":{\"hex\":")) << json.out;
  EXPECT_FALSE(std::filesystem::exists(bmp));
}

// Covers commands whose outputs do not need a signature. The paths are absolute, so the runs can
// do without inFolder.
TEST_F(SignpadAgainstPad, CardAndPictureCommands) {
  const std::string card = "9410123456789012";
  pad_.customer().presentsCard(sim::Bytes(card.begin(), card.end()));
  const ProcessResult rf = signpad({"rf", "--port", "5", "--amount", "5000"});
  EXPECT_EQ(rf.exitCode, 0) << rf.out << rf.err;
  // Sixteen digits become twelve asterisks and the last four digits; the next check makes sure
  // that the first twelve appear on neither stream.
  EXPECT_TRUE(contains(rf.out, "card: ************9012")) << rf.out;
  EXPECT_FALSE(contains(rf.out + rf.err, "941012345678"));

  const std::string picture = settings_.root() + "/qr.bmp";
  // A hundred times the same letter is no real picture, but the call still returns 0: what matters
  // here is that the file can be read.
  writeFile(picture, std::string(100, 'Q'));
  const ProcessResult qr = signpad({"qr", "--port", "5", "--file", picture});
  EXPECT_EQ(qr.exitCode, 0) << qr.out << qr.err;
  EXPECT_TRUE(contains(qr.out, "qrcode_call: 0"));
  const ProcessResult missing = signpad({"qr", "--port", "5", "--file", picture + ".none"});
  EXPECT_EQ(missing.exitCode, 11);  // -1
  // The error line says which failure it was, in the library's words.
  EXPECT_TRUE(contains(missing.err, "qrcode_call returned -1 (FILE_FAILED): ") &&
              contains(missing.err, ": the QR picture cannot be read: " + picture +
                                        ".none: No such file or directory\n"))
      << missing.err;
  // The same failure in JSON: the detailed reason has to be in the document on standard output,
  // not only in the error line.
  const ProcessResult json = signpad({"qr", "--port", "5", "--file", picture + ".none", "--json"});
  EXPECT_TRUE(contains(json.out, ": the QR picture cannot be read: ")) << json.out;
  EXPECT_FALSE(contains(qr.err, "cannot be read"));
  const ProcessResult eb = signpad({"eb", "EbTermInstal", "--port", "5", "1"});
  EXPECT_EQ(eb.exitCode, 0) << eb.out << eb.err;
  EXPECT_TRUE(contains(eb.out, "answer: "));
  const std::string account = "1234567890123";
  // An account of thirteen digits, so nine asterisks and the last four digits are expected below.
  // The customer's choice replaces the typed entry of the other commands.
  pad_.customer().choosesAccount(sim::Bytes(account.begin(), account.end()));
  const ProcessResult cash =
      signpad({"cashic", "--port", "5", "--accounts", "A,B,C", "--tail", "00"});
  EXPECT_EQ(cash.exitCode, 0) << cash.out << cash.err;
  EXPECT_TRUE(contains(cash.out, "*********0123")) << cash.out;
  EXPECT_FALSE(contains(cash.out, account));
}

TEST_F(SignpadAgainstPad, CtrlCCancelsTheOpenWindow) {
  ProcessOptions options = inFolder();
  // The callback gets the process id while the command is still running, which is the only time a
  // signal can reach it.
  options.whileRunning = [this](int pid) {
    // 0xA3 is the frame that the keypad request sends, so its arrival shows that the call is under
    // way. If it does not come within ten seconds no signal is sent, and the exit status check
    // fails instead.
    if (pad_.waitForFrame(0xA3, 1, std::chrono::milliseconds(10000))) {
      // The frame reaching the pad does not yet mean that the command is waiting for the customer;
      // the pause gives it time to get there.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::kill(pid, SIGINT);
    }
  };
  const ProcessResult run = signpad({"keypad", "--port", "5"}, options);
  EXPECT_EQ(run.exitCode, 15) << run.out << run.err;  // -5: cancelled on the PC
  EXPECT_TRUE(contains(run.out, "keypad_call: -5"));
}

// The tool makes no file of its own for a call: nothing is left in $TMPDIR however the call
// ends, SIGKILL included, and the signals end it as before.
TEST_F(SignpadAgainstPad, LeavesNoFileWhenASignalEndsTheCall) {
  // An empty folder of the test's own as TMPDIR, so that any file found in it must come from the
  // command.
  const std::string temp = settings_.root() + "/tmp";
  ::mkdir(temp.c_str(), 0700);
  ::setenv("TMPDIR", temp.c_str(), 1);
  // SIGKILL cannot be caught, so no clean-up code could run for it. That case passes only if no
  // file was there when the signal came.
  for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(signal);
    // Forgets the frame of the previous signal's run; otherwise waitForFrame would return at once
    // and the signal could arrive before the new call has begun.
    pad_.clearRecords();
    // Stays false if the frame never comes, so the test fails then rather than passing without
    // having looked.
    bool emptyWhileWaiting = false;
    ProcessOptions options = inFolder();
    options.whileRunning = [&](int pid) {
      if (pad_.waitForFrame(0xA3, 1, std::chrono::milliseconds(10000))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Read before the signal is sent, because afterwards the command may already be gone and
        // the folder would say nothing about the wait.
        emptyWhileWaiting = std::filesystem::is_empty(temp);
        ::kill(pid, signal);
      }
    };
    const ProcessResult run = signpad({"keypad", "--port", "5"}, options);
    EXPECT_TRUE(emptyWhileWaiting) << run.err;
    EXPECT_TRUE(contains(run.err, "waiting for the customer number on COM5")) << run.err;
    EXPECT_EQ(run.exitCode, -1) << run.out << run.err;  // ended by the signal
    EXPECT_TRUE(std::filesystem::is_empty(temp));
  }
  ::unsetenv("TMPDIR");
}

// "waiting for ..." comes once the pad has taken the request, and never for a call that ends
// before; no trace file is made for it, and a trace the user names keeps working.
TEST_F(SignpadAgainstPad, SaysItWaitsOnlyOnceThePadTookTheRequest) {
  const std::string temp = settings_.root() + "/tmp";
  ::mkdir(temp.c_str(), 0700);
  ::setenv("TMPDIR", temp.c_str(), 1);
  // Ends before the port number, as the cases use ports 5 and 7.
  const std::string waiting = "waiting for the customer number on COM";
  // Each case prepares the pad, names a port and says whether the prompt is due. The refusals
  // happen at different points: at the device check (A0), at the request itself (A3), or before
  // any exchange, as port 7 has no setting in the fixture.
  struct Case {
    const char* name;
    std::function<void()> pad;
    const char* port;
    // Also the expected success: the one case that gets as far as waiting is the one that ends
    // with status 0.
    bool waits;
  } cases[] = {
      {"taken", [this] { pad_.customer().typesAndEnters("1234"); }, "5", true},
      {"refused with ESC", [this] { pad_.on(0xA3).esc(); }, "5", false},
      {"device check failed", [this] { pad_.on(0xA0).nak(3); }, "5", false},
      {"no device", [] {}, "7", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.pad();
    const ProcessResult run = signpad({"keypad", "--port", c.port}, inFolder());
    EXPECT_EQ(run.exitCode == 0, c.waits) << run.out << run.err;
    EXPECT_EQ(contains(run.err, waiting), c.waits) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(temp));
  }

  // A trace the user named: its earlier lines count for nothing, and it keeps this call's lines.
  const std::string userTrace = settings_.root() + "/user.trace";
  // The old file already contains the line that says a pad took a request. If the command judged
  // by it, the refused call below would wrongly announce that it was waiting.
  writeFile(userTrace, "    0.100 the pad took the request\n");
  ::setenv("ORVEKA_TRACE", userTrace.c_str(), 1);
  // The refused call comes first, while the planted line is the only sign of a request having been
  // taken.
  pad_.on(0xA3).esc();
  const ProcessResult refused = signpad({"keypad", "--port", "5"}, inFolder());
  EXPECT_FALSE(contains(refused.err, waiting)) << refused.err;
  pad_.customer().typesAndEnters("1234");
  const ProcessResult taken = signpad({"keypad", "--port", "5"}, inFolder());
  EXPECT_TRUE(contains(taken.err, waiting)) << taken.err;
  ::unsetenv("ORVEKA_TRACE");
  ::unsetenv("TMPDIR");
  std::ifstream file(userTrace);
  const std::string trace((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The trace was written to by this run and not merely left alone: the planted line has no
  // "result 0" in it.
  EXPECT_TRUE(contains(trace, "result 0")) << trace;
  // The exchanged frames belong in the named trace file and must not appear in what the user sees.
  EXPECT_FALSE(contains(taken.out + taken.err, "PC>PAD"));
  EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// Every command's --json parsed by an independent parser (Python's json, strict UTF-8) and
// validated against the schema of docs/json.md (python3-jsonschema), with
// Korean text from the pad among the outputs.
TEST_F(SignpadAgainstPad, EveryJsonOutputParsesWithTheSameShape) {
  // The customer's entry goes to the pad in CP949 and has to come back in the JSON as UTF-8, so a
  // missing conversion would break the strict decoding below.
  const std::string korean = "홍길동";
  const std::string card = "9410123456789012";
  const std::string picture = settings_.root() + "/qr.bmp";
  writeFile(picture, std::string(100, 'Q'));
  // The byte FF cannot occur in UTF-8, yet `config show` has to print this path inside a valid
  // document. The hyphen also ends the \xff escape, which would otherwise take in further
  // hexadecimal digits.
  settings_.set("COM6", "/dev/serial/by-id/\xff-not-utf8");
  ::mkdir((settings_.root() + "/dir").c_str(), 0700);
  // Every entry pairs a command with what the customer does, or nullptr where no act is needed or
  // the call is meant to end without one. Failing commands are included on purpose, as they have
  // to print the same shape.
  const std::vector<std::pair<std::vector<std::string>, std::function<void(sim::Customer&)>>>
      commands = {
          {{"keypad", "--port", "5"},
           [&](sim::Customer& c) { c.typesAndEnters(sim::utf8ToCp949(korean)); }},
          {{"password", "--port", "5"}, typesDigits},
          {{"pin", "--port", "5", "--text", "PIN"}, [](sim::Customer& c) { c.entersPin("12"); }},
          {{"rf", "--port", "5", "--amount", "5000"},
           [&](sim::Customer& c) { c.presentsCard(sim::Bytes(card.begin(), card.end())); }},
          {{"cashic", "--port", "5", "--accounts", "A,B"},
           [&](sim::Customer& c) { c.choosesAccount(sim::Bytes(card.begin(), card.end())); }},
          {{"sign", "--port", "5", "--amount", "5000", "--out", settings_.root() + "/s.bmp"},
           [](sim::Customer& c) { c.signs(*sim::Signature::builtIn("loop")); }},
          {{"test", "--port", "5", "--model", "PDX-5000"},
           [](sim::Customer& c) { c.signs(*sim::Signature::builtIn("zigzag")); }},
          {{"qr", "--port", "5", "--file", picture}, nullptr},
          {{"eb", "EbTermInstal", "--port", "5", "1"}, nullptr},
          {{"eb", "EbBeforeTransApp", "--port", "5"}, nullptr},
          {{"eb", "EbAmtBfCheck", "--port", "5"},
           [&](sim::Customer& c) { c.presentsCard(sim::Bytes(card.begin(), card.end())); }},
          {{"keypad", "--port", "5", "--speed", "1200", "--timeout", "0.5"}, nullptr},
          {{"keypad", "--port", "5", "--events"}, typesDigits},
          {{"sign", "--port", "5", "--amount", "5000", "--out", settings_.root() + "/e.bmp",
            "--png", settings_.root() + "/e.png", "--events"},
           [](sim::Customer& c) { c.signs(*sim::Signature::builtIn("loop")); }},
          {{"keypad", "--port", "6"}, nullptr},
          {{"config", "show"}, nullptr},
          {{"config", "set", "COM7", "/dev/ttyUSB7"}, nullptr},
          {{"config", "unset", "COM7"}, nullptr},
          {{"ports"}, nullptr},
          {{"decode", "--hex", signDataHex(*sim::Signature::builtIn("initials"))}, nullptr},
          {{"decode", "--file", settings_.root() + "/dir"}, nullptr},
      };
  // All outputs are gathered first and checked by a single Python process, which takes one
  // document a line.
  std::string lines;
  for (const auto& [args, customer] : commands) {
    SCOPED_TRACE(commandLine(args));
    if (customer) customer(pad_.customer());
    std::vector<std::string> withJson = args;
    withJson.push_back("--json");
    const ProcessResult run = signpad(withJson, inFolder());
    // Status 2 would mean that the row itself is mistyped; other failures are part of what is
    // tested.
    EXPECT_NE(run.exitCode, 2) << run.err;
    // Exactly one newline: the document is on a single line and ends with it. The script splits
    // its input into lines, so a second one would be taken for another document.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    lines += run.out;
  }
  // The schema of docs/json.md, by an independent validator.
  const std::string check = R"(
import json, sys, jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
shape = list(schema["required"])
for raw in sys.stdin.buffer.read().splitlines():
    doc = json.loads(raw.decode("utf-8"))
    validator.validate(doc)
    assert list(doc) == shape, list(doc)
    number = doc["outputs"].get("number", {})
    print(doc["command"], doc["exitStatus"], number.get("text", ""), number.get("hex", ""))
)";
  ProcessOptions feed;
  feed.input = lines;
  // The schema is read from the source tree, so the outputs are held to the same file that is kept
  // with the documentation.
  const ProcessResult parsed = runProcess(
      "/usr/bin/python3",
      {"-c", check, std::string(ORVEKA_SOURCE_DIR) + "/docs/signpad-output.schema.json"}, feed);
  ASSERT_EQ(parsed.exitCode, 0) << parsed.err << lines;
  // C8AB is the first character in the pad's own encoding. The text field is thus the converted
  // form, while the hex field keeps the bytes as they came.
  EXPECT_TRUE(contains(parsed.out, "keypad 0 " + korean + " C8AB")) << parsed.out;
  // The run with a limit of half a second and no customer: cancelled, so 10 + 5.
  EXPECT_TRUE(contains(parsed.out, "keypad 15")) << parsed.out;
  EXPECT_TRUE(contains(parsed.out, "keypad 11")) << parsed.out;  // COM6: no such device
  EXPECT_TRUE(contains(parsed.out, "decode 1")) << parsed.out;
  // The digits were used both as a card and as an account number, so this covers the masking of
  // each in JSON.
  EXPECT_FALSE(contains(lines, card));
}

using test::FakeDeviceTree;

// Runs against a device tree made for the test, so the result does not depend on the serial ports
// of the machine it runs on.
TEST(SignpadPorts, ListsThePortsAndTheSettingsThatLeadToThem) {
  test::TempSettings settings;
  const FakeDeviceTree tree(settings.root() + "/machine");
  const std::string byId = std::string("/dev/serial/by-id/") + FakeDeviceTree::kAdapter;

  // A setting by the adapter's name survives it coming back as another ttyUSB number.
  const ProcessResult set = signpad({"config", "set", "COM5", "--by-id", FakeDeviceTree::kAdapter});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  std::string stored;
  ASSERT_TRUE(settings.get("COM5", &stored));
  // What is stored is the by-id path itself, not the ttyUSB0 it leads to at the moment.
  EXPECT_EQ(stored, byId);
  // Besides an unknown adapter, names with path parts are refused: joined to the by-id folder they
  // would lead out of it, and the second would even reach a name like a real device.
  for (const std::string& bad :
       {std::string("usb-nothing"), std::string("../../ttyUSB0"), std::string("..")}) {
    const ProcessResult refused = signpad({"config", "set", "COM6", "--by-id", bad});
    EXPECT_EQ(refused.exitCode, 2) << bad;
    EXPECT_TRUE(contains(refused.err, "no serial adapter named")) << refused.err;
  }
  // A device path and `--by-id` both say which device is meant, so giving the two together is a
  // usage error.
  EXPECT_EQ(signpad({"config", "set", "COM6", "/dev/ttyUSB0", "--by-id", FakeDeviceTree::kAdapter})
                .exitCode,
            2);
  // Set by its device name: the by-id name is pointed out.
  const ProcessResult plain = signpad({"config", "set", "COM6", "/dev/ttyUSB0"});
  EXPECT_EQ(plain.exitCode, 0);
  // The note is advice only: the setting is stored as given and the status stays 0.
  EXPECT_TRUE(contains(plain.out, "note: /dev/ttyUSB0 is also " + byId)) << plain.out;
  settings.setPort(7, "/dev/ttyUSB3");  // an adapter not plugged in
  sim::PadSimulator pad;                // a simulated pad on a pseudo-terminal
  settings.setPort(8, pad.devicePath());

  const ProcessResult text = signpad({"ports"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // Every item counted: the two the system lists and the two only settings lead to.
  EXPECT_EQ(firstLine(text).rfind("serial ports: 4", 0), 0u) << text.out;
  // One text for each expected piece. COM5 and COM6 lead to the same adapter, one by its by-id
  // name and one by its device name, so they share an entry and count once. The simulated pad runs
  // inside this test, which is why the process serving its pseudo-terminal has the test's own pid.
  for (const std::string& part :
       {std::string("  - device: /dev/ttyS0\n"), std::string("  - device: /dev/ttyUSB0\n"),
        "    byId: " + byId + "\n", std::string("    driver: ftdi_sio\n"),
        std::string("    usb: 0403:6001\n"), std::string("    serialNumber: A10K5ZQ1\n"),
        std::string("    product: FT232R USB UART\n"),
        "    settings: COM5 = " + byId + ", COM6 = /dev/ttyUSB0\n",
        std::string("  - device: /dev/ttyUSB3\n    kind: missing\n    port: 7\n"),
        std::string("    settings: COM7 = /dev/ttyUSB3\n"),
        std::string("  - device: /dev/ttyS0\n    kind: serial\n    port: 1\n"),
        "  - device: " + pad.devicePath() + "\n    kind: pseudo-terminal\n",
        "(pid " + std::to_string(::getpid()) + ")"}) {
    EXPECT_TRUE(contains(text.out, part)) << part << "\n" << text.out;
  }
  EXPECT_FALSE(contains(text.out, "ttyS1"));
  EXPECT_FALSE(contains(text.out, "tty0"));
  const ProcessResult show = signpad({"config", "show"});
  // Shows the stored name together with the device that it leads to now.
  EXPECT_TRUE(contains(show.out, "COM5: " + byId + " (now /dev/ttyUSB0)")) << show.out;
}

// Here the simulator is a second signpad process, unlike the in-process pad of the test above, so
// the listing has to find it by looking at other processes.
TEST(SignpadPorts, NamesTheSimulatorThatServesAPseudoTerminal) {
  test::TempSettings settings;
  const FakeDeviceTree tree(settings.root() + "/machine");
  // Filled in by the callback while the simulator runs; once it has ended there would be nobody
  // serving the pseudo-terminal.
  ProcessResult listing;
  ProcessOptions options;
  // Has to leave room for the polling below, which alone may take 100 * 50 ms = 5 s, and for the
  // listing after it.
  options.timeoutMs = 20000;
  options.whileRunning = [&](int pid) {
    std::string device;
    // The simulator stores the setting itself, so its appearance shows that the pseudo-terminal
    // has a name. If it never appears the loop gives up, and the checks on the listing fail.
    for (int i = 0; i < 100 && !settings.get("COM9", &device); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    listing = signpad({"ports", "--json"});
    ::kill(pid, SIGTERM);
  };
  const ProcessResult sim = signpad({"sim", "--write-setting", "COM9", "--quiet"}, options);
  // SIGTERM is the simulator's regular way to stop and gives status 0, whereas the same signal
  // ends a waiting keypad call without an exit status.
  EXPECT_EQ(sim.exitCode, 0) << sim.err;
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  EXPECT_TRUE(contains(listing.out, "\"servedBy\":{\"text\":\"signpad sim (pid ")) << listing.out;
  EXPECT_TRUE(contains(listing.out, "\"settings\":{\"text\":\"COM9 = /dev/pts/")) << listing.out;
}

TEST(SignpadDemo, CapturesASignatureWithNothingConfigured) {
  test::TempSettings elsewhere;  // the demo must not touch this folder
  const std::string bmp = elsewhere.root() + "/demo.bmp";
  // Its temporary folder goes to $TMPDIR: one of the test's own, as other programs on this
  // machine may run demos in /tmp meanwhile.
  const std::string temp = elsewhere.root() + "/tmp";
  std::filesystem::create_directory(temp);
  ::setenv("TMPDIR", temp.c_str(), 1);
  // Counts only entries with the demo's own prefix, so other temporary files do not affect the
  // comparison.
  const auto demoFolders = [&temp] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
      count += entry.path().filename().string().rfind("signpad-demo-", 0) == 0 ? 1 : 0;
    }
    return count;
  };
  const int before = demoFolders();
  // Both models write to the same path and must give a picture of the same size.
  for (const char* model : {"PDX-5000", "PDX-IMG"}) {
    SCOPED_TRACE(model);
    const ProcessResult run = signpad({"demo", "--model", model, "--out", bmp});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.out, "demonstration keys"));
    EXPECT_TRUE(contains(run.out, "signature captured"));
    EXPECT_TRUE(contains(run.out, "\u2588") || contains(run.out, "\u2580") ||
                contains(run.out, "\u2584"));
    EXPECT_EQ(std::filesystem::file_size(bmp), 1086u);
  }
  // The demo's working folder has to be gone after each run, so the count is back to what it was.
  EXPECT_EQ(demoFolders(), before);
  // The key folder of the surrounding settings was never created, so the demonstration keys went
  // somewhere else.
  EXPECT_FALSE(std::filesystem::exists(elsewhere.keyFolder()));
  ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace orveka
