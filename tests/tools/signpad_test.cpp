// The signpad command as an integrator runs it from the shell, against a simulated pad.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "sign/bitmap/sign_bitmap_writer.h"
#include "sim/pad_simulator.h"
#include "sim/sign_data_answer.h"
#include "support/process_run.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"

namespace orveka {
namespace {

using test::ProcessOptions;
using test::ProcessResult;
using test::runProcess;

ProcessResult signpad(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
  return runProcess(ORVEKA_SIGNPAD, args, options);
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SignpadCommand, ArgumentErrorsGiveUsageAndStatus2) {
  test::TempSettings settings;
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"sign", "--amount", "5000"},
      {"sign", "--port", "x", "--amount", "5000"},
      {"sign", "--port", "5"},
      {"keypad", "--port", "5", "--frob"},
      {"keypad", "--port"},
      {"pin", "--port", "5"},
      {"qr", "--port", "5", "--file", "x", "--prefix", "ABC"},
      {"eb", "--port", "5"},
      {"eb", "Nope", "--port", "5"},
      {"eb", "EbTransCan2", "--port", "5", "only-one"},
      {"cashic", "--port", "5", "--accounts", "1,2,3,4,5,6,7,8,9,10,11"},
      {"config"},
      {"config", "set", "sign-key", "0123456789abcdef"},
      {"config", "set", "colour", "blue"},
      {"decode"},
      {"decode", "--hex", "ABC"},
      {"decode", "--hex", "1Z"},
      {"demo", "--model", "PDX-9"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const ProcessResult run = signpad(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(contains(run.err, "usage: signpad")) << run.err;
  }
}

TEST(SignpadCommand, ConfigSetsEverythingAndNeverShowsAKey) {
  test::TempSettings settings;
  const std::string key = "0123456789ABCDEF";
  const std::string master = "FEDCBA9876543210";
  EXPECT_EQ(signpad({"config", "set", "model", "PDX-5020"}).exitCode, 0);
  EXPECT_EQ(signpad({"config", "set", "mode", "1"}).exitCode, 0);
  EXPECT_EQ(signpad({"config", "set", "COM5", "/dev/ttyUSB0"}).exitCode, 0);
  const ProcessResult setKey = signpad({"config", "set", "sign-key", key});
  EXPECT_EQ(setKey.exitCode, 0);
  EXPECT_FALSE(contains(setKey.out + setKey.err, key));
  ProcessOptions fromStdin;
  fromStdin.input = master + "\n";
  EXPECT_EQ(signpad({"config", "set", "master-key", "-"}, fromStdin).exitCode, 0);
  settings.set("Pin-Key", "not a key");

  std::string stored;
  ASSERT_TRUE(settings.get("Sign-Model", &stored));
  EXPECT_EQ(stored, std::string("PDX-5020\0\0", 10));
  ASSERT_TRUE(settings.get("Sign-MasterKey", &stored));
  EXPECT_EQ(stored, master);

  const ProcessResult show = signpad({"config", "show"});
  EXPECT_EQ(show.exitCode, 0);
  EXPECT_TRUE(contains(show.out, "PDX-5020"));
  EXPECT_TRUE(contains(show.out, "COM5"));
  EXPECT_TRUE(contains(show.out, "/dev/ttyUSB0"));
  EXPECT_TRUE(contains(show.out, "(Sign-Key): set, well formed"));
  EXPECT_TRUE(contains(show.out, "(Sign-MasterKey): set, well formed"));
  EXPECT_TRUE(contains(show.out, "(Pin-Key): set, malformed"));
  for (const std::string& secret : {key, master, std::string("not a key")}) {
    EXPECT_FALSE(contains(show.out + show.err, secret)) << secret;
  }
  EXPECT_EQ(signpad({"config", "unset", "COM5"}).exitCode, 0);
  EXPECT_FALSE(settings.get("COM5", &stored));
}

TEST(SignpadCommand, DecodeTurnsSignDataIntoTheBmpAndAPreview) {
  test::TempSettings settings;
  const auto signature = sim::Signature::builtIn("loop");
  ASSERT_TRUE(signature.has_value());
  const sim::SignKeySettings keys(test::kTestSignKey, test::kTestSignMasterKey);
  const sim::Bytes answer =
      sim::signDataAnswer(signature->picture(), "SERIAL0000000001", false, keys);
  const std::size_t length = std::size_t{answer[17]} << 8 | answer[18];
  ASSERT_GT(length, 0u);
  std::string hex;
  char pair[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", answer[19 + i]);
    hex += pair;
  }
  const std::string out = settings.root() + "/decoded.bmp";
  const ProcessResult run = signpad({"decode", "--hex", hex, "--key", test::kTestSignKey,
                                     "--master-key", test::kTestSignMasterKey, "--out", out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(contains(run.out, "\u2580") || contains(run.out, "\u2584") ||
              contains(run.out, "\u2588"));
  std::ifstream file(out, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
  ASSERT_EQ(bytes.size(), 1086u);
  const SignRowImage expected = SignBitmapWriter::pagePixels(signature->picture());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 62));

  // Wrong keys decrypt to noise, which is no picture.
  const ProcessResult wrong = signpad({"decode", "--hex", hex, "--key", "0000000000000000",
                                       "--master-key", test::kTestSignMasterKey, "--out", out});
  EXPECT_NE(wrong.exitCode, 0);
}

// A simulated pad on port 5 of a fresh settings folder, and the operator's side headless.
class SignpadAgainstPad : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVEKA_UI", "headless", 1);
    settings_.setModel("PDX-5000");
    test::storeTestSignKeys(settings_);
    settings_.set("Pin-Key", "00112233445566AA");
    settings_.setPort(5, pad_.devicePath());
  }
  void TearDown() override { ::unsetenv("ORVEKA_UI"); }

  ProcessOptions inFolder() const {
    ProcessOptions options;
    options.workingDirectory = settings_.root();
    return options;
  }

  test::TempSettings settings_;
  sim::PadSimulator pad_;
};

TEST_F(SignpadAgainstPad, EntryCommandsPrintTheirOutputsMasked) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(sim::Customer&)> customer;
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
      {"keypad as JSON",
       {"keypad", "--port", "5", "--json"},
       [](sim::Customer& c) { c.typesAndEnters("55"); },
       {"{\"function\":\"keypad_call\",\"result\":0,", "\"number\":\"55\""},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.customer(pad_.customer());
    const ProcessResult run = signpad(c.args, inFolder());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(contains(run.err, "on COM5 ... Ctrl-C to cancel")) << run.err;
    for (const std::string& s : c.shown) EXPECT_TRUE(contains(run.out, s)) << run.out;
    for (const std::string& s : c.hidden) EXPECT_FALSE(contains(run.out + run.err, s)) << run.out;
  }
}

TEST_F(SignpadAgainstPad, SignWritesTheBmpAndShowsIt) {
  pad_.customer().signs(*sim::Signature::builtIn("zigzag"));
  const std::string bmp = settings_.root() + "/s.bmp";
  const ProcessResult run =
      signpad({"sign", "--port", "5", "--amount", "5000", "--out", bmp}, inFolder());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "signature captured"));
  EXPECT_TRUE(contains(run.out, "signData: "));
  EXPECT_TRUE(contains(run.out, "\u2588") || contains(run.out, "\u2580") ||
              contains(run.out, "\u2584"));
  EXPECT_EQ(std::filesystem::file_size(bmp), 1086u);

  // SignTest: stores the model, writes outfile.bmp in the working folder and the serial number.
  pad_.customer().signs(*sim::Signature::builtIn("loop"));
  const ProcessResult test = signpad({"test", "--port", "5", "--model", "PDX-5000"}, inFolder());
  ASSERT_EQ(test.exitCode, 0) << test.out << test.err;
  EXPECT_TRUE(contains(test.out, "SignTest: "));
  EXPECT_EQ(std::filesystem::file_size(settings_.root() + "/outfile.bmp"), 1086u);
  std::string serial;
  EXPECT_TRUE(settings_.get("Sign-SerialNo", &serial));
}

TEST_F(SignpadAgainstPad, CardAndPictureCommands) {
  const std::string card = "9410123456789012";
  pad_.customer().presentsCard(sim::Bytes(card.begin(), card.end()));
  const ProcessResult rf = signpad({"rf", "--port", "5", "--amount", "5000"});
  EXPECT_EQ(rf.exitCode, 0) << rf.out << rf.err;
  EXPECT_TRUE(contains(rf.out, "card: ************9012")) << rf.out;
  EXPECT_FALSE(contains(rf.out + rf.err, "941012345678"));

  const std::string picture = settings_.root() + "/qr.bmp";
  std::ofstream(picture, std::ios::binary) << std::string(100, 'Q');
  const ProcessResult qr = signpad({"qr", "--port", "5", "--file", picture});
  EXPECT_EQ(qr.exitCode, 0) << qr.out << qr.err;
  EXPECT_TRUE(contains(qr.out, "qrcode_call: 0"));
  const ProcessResult missing = signpad({"qr", "--port", "5", "--file", picture + ".none"});
  EXPECT_EQ(missing.exitCode, 11);  // -1
  // The error line under the result line says which failure it was.
  EXPECT_TRUE(contains(missing.out, "qrcode_call: -1 (") &&
              contains(missing.out, "\n  error: the QR picture cannot be read: " + picture +
                                        ".none: No such file or directory\n"))
      << missing.out;
  const ProcessResult json = signpad({"qr", "--port", "5", "--file", picture + ".none", "--json"});
  EXPECT_TRUE(contains(json.out, "\"error\":\"the QR picture cannot be read: ")) << json.out;
  EXPECT_FALSE(contains(qr.out, "error:"));
  const ProcessResult eb = signpad({"eb", "EbTermInstal", "--port", "5", "1"});
  EXPECT_EQ(eb.exitCode, 0) << eb.out << eb.err;
  EXPECT_TRUE(contains(eb.out, "answer: "));
  const std::string account = "1234567890123";
  pad_.customer().choosesAccount(sim::Bytes(account.begin(), account.end()));
  const ProcessResult cash =
      signpad({"cashic", "--port", "5", "--accounts", "A,B,C", "--tail", "00"});
  EXPECT_EQ(cash.exitCode, 0) << cash.out << cash.err;
  EXPECT_TRUE(contains(cash.out, "*********0123")) << cash.out;
  EXPECT_FALSE(contains(cash.out, account));
}

TEST_F(SignpadAgainstPad, CtrlCCancelsTheOpenWindow) {
  ProcessOptions options = inFolder();
  options.whileRunning = [this](int pid) {
    if (pad_.waitForFrame(0xA3, 1, std::chrono::milliseconds(10000))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::kill(pid, SIGINT);
    }
  };
  const ProcessResult run = signpad({"keypad", "--port", "5"}, options);
  EXPECT_EQ(run.exitCode, 15) << run.out << run.err;  // -5: cancelled on the PC
  EXPECT_TRUE(contains(run.out, "keypad_call: -5"));
}

TEST(SignpadDemo, CapturesASignatureWithNothingConfigured) {
  test::TempSettings elsewhere;  // the demo must not touch this folder
  const std::string bmp = elsewhere.root() + "/demo.bmp";
  const auto demoFolders = [] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
      count += entry.path().filename().string().rfind("signpad-demo-", 0) == 0 ? 1 : 0;
    }
    return count;
  };
  const int before = demoFolders();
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
  EXPECT_EQ(demoFolders(), before);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.keyFolder()));
}

}  // namespace
}  // namespace orveka
