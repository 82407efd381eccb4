// signpad's help, its usage errors and its exit statuses, subcommand by subcommand: what an
// integrator sees first, and that nothing reaches the pad unless a call runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tools/signpad_fixture.h"

namespace orveka::test {
namespace {

TEST_F(SignpadAgainstPad, InvocationsGiveTheirExitStatusAndFirstLine) {
  const std::string folder = settings_.root();
  ::mkdir((folder + "/dir").c_str(), 0700);
  const std::string dir = folder + "/dir";
  writeFile(folder + "/sign-dir.script", "customer sign " + dir + "\n");
  writeFile(folder + "/nak.script", "on A0 nak -1\n");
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
    table.emplace_back(std::vector<std::string>{command, "--help"}, 0,
                       std::string("usage: signpad ") + command);
  }
  settings_.setPort(9, settings_.root() + "/no-such-device");
  runTable(table);
  // The refused model left the stored one alone.
  std::string model;
  ASSERT_TRUE(settings_.get("Sign-Model", &model));
  EXPECT_EQ(model, std::string("PDX-5000\0\0", 10));
}

// A usage error is one line and where the help is, never the whole help.
TEST(SignpadCommand, AUsageErrorIsOneLineAndWhereTheHelpIs) {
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
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, err);
  }
}

}  // namespace
}  // namespace orveka::test
