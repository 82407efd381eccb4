// The support trace (ORVEKA_TRACE): every export traced against the simulated pad, none of the
// secrets the calls carried in the file whatever the caller's texts hold, pad texts escaped, and a
// trace path that is no plain file left alone without holding up a call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/secret_forms.h"
#include "support/sign_keys.h"
#include "ui/headless_backend.h"

namespace orveka::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kPort = 5;
// The tests search the trace for these values character by character. The trace may show the last
// four characters of the number, card and account, so 01087654321 is to appear as seven asterisks
// and 4321.
constexpr char kPinKey[] = "5D4C3B2A19087F6E";
constexpr char kPinField[] = "8F3A9C0D1E2B4F56";
constexpr char kPassword[] = "77S3CRET";
constexpr char kCustomerNumber[] = "01087654321";
constexpr char kCardData[] = "9410123456789012";
constexpr char kAccount[] = "110234567890";

Bytes bytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// Reads in binary so that control bytes reach the checks unchanged. A file that does not exist
// gives an empty string, so a test that looks only for absent text needs another check that a
// trace was written.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The exports against a simulated pad behind port 5 of a fresh settings folder that holds the
// model and every key (and a QR picture to send), with the windows headless; the trace goes to
// trace.txt in the folder from the pad's start on.
class SupportTrace : public ::testing::Test {
 protected:
  // The headless backend goes in before a test calls an export, since several exports open
  // windows.
  void SetUp() override {
    ui::installBackend(&ui::headlessBackend());
    settings.setModel("PDX-5000");
    storeTestSignKeys(settings);
    settings.set("Pin-Key", kPinKey);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before qrcode_call is given its path.
    std::ofstream(qrFile, std::ios::binary) << std::string(1086, '\x55');
  }
  // The environment and the installed backend belong to the whole process, so both are reset here,
  // or later tests would be traced into a folder that is gone. The simulator is still alive at
  // this point, as members are destroyed after TearDown.
  void TearDown() override {
    ::unsetenv("ORVEKA_TRACE");
    ui::installBackend(nullptr);
  }

  // The pad on port 5, and the trace on: the file the calls from here on go to.
  sim::PadSimulator& startPad(sim::SimOptions options = {}) {
    // The simulator has to exist first, because its device path is what port 5 is set to. The
    // returned reference is good until the fixture ends or startPad is called again, which
    // replaces the simulator.
    pad_ = std::make_unique<sim::PadSimulator>(std::move(options));
    settings.setPort(kPort, pad_->devicePath());
    ::setenv("ORVEKA_TRACE", tracePath.c_str(), 1);
    return *pad_;
  }

  // Declared before the paths, whose initializers call settings.root(); members are initialized in
  // the order of declaration.
  TempSettings settings;
  const std::string tracePath = settings.root() + "/trace.txt";
  const std::string bmp = settings.root() + "/sign.bmp";
  const std::string qrFile = settings.root() + "/qr.bmp";

 private:
  // The last member, so the first destroyed: the simulator ends while the settings that lead to it
  // still exist.
  std::unique_ptr<sim::PadSimulator> pad_;
};

// Runs the table of exports against one simulator, then reads the trace once and checks it three
// ways: the name of each call is there, the expected masked lines are there, and none of the
// secrets is.
TEST_F(SupportTrace, EveryExportIsTracedWithoutTheSecretsItCarried) {
  sim::PadSimulator& pad = startPad();

  char out[2048] = {};
  char extra[8] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  auto& customer = pad.customer();
  // The customer's actions are set up before the export is called, because the export runs on this
  // same thread and returns only when it is done.
  const auto signs = [&] { customer.signs(*sim::Signature::builtIn("zigzag")); };
  const auto card = [&] { customer.presentsCard({}); };
  // customerDoes is null for exports that need nobody at the pad, so it must be tested before it
  // is called; calling an empty std::function throws.
  struct Call {
    const char* name;
    std::function<void()> customerDoes;
    std::function<int()> call;
  };
  const std::vector<Call> calls = {
      {"set_signpad", nullptr, [&] { return set_signpad("PDX-5000"); }},
      {"sign_call", signs,
       [&] { return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }},
      {"sign_callA", signs,
       [&] { return sign_callA(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }},
      {"keypad_call", [&] { customer.typesAndEnters(kCustomerNumber); },
       [&] { return keypad_call(kPort, 38400, out); }},
      {"keypadpin_call", [&] { customer.typesAndEnters(kPassword); },
       [&] { return keypadpin_call(kPort, 38400, out); }},
      {"pin_call", [&] { customer.entersPin(kPinField); },
       [&] { return pin_call("5000", kPort, 38400, out); }},
      {"rf_call", [&] { customer.presentsCard(bytesOf(kCardData)); },
       [&] { return rf_call(kPort, 38400, "5000", extra, out); }},
      {"qrcode_call", nullptr, [&] { return qrcode_call(kPort, 38400, "QR", qrFile.c_str()); }},
      {"EbTermInstal", nullptr, [&] { return EbTermInstal(kPort, 38400, "1", out); }},
      {"ResEbTermInstal", nullptr, [&] { return ResEbTermInstal(kPort, 38400, "text"); }},
      {"EbIssuerInfoBody", nullptr, [&] { return EbIssuerInfoBody(kPort, 38400, "1", out); }},
      {"ResEbIssuerInfoBody", nullptr, [&] { return ResEbIssuerInfoBody(kPort, 38400, "t"); }},
      {"EbIssuerLimit", nullptr, [&] { return EbIssuerLimit(kPort, 38400, "01", out); }},
      {"ResEbIssuerLimit", nullptr, [&] { return ResEbIssuerLimit(kPort, 38400, "t"); }},
      {"EbIssuerCharg", nullptr, [&] { return EbIssuerCharg(kPort, 38400, "01", out); }},
      {"ResEbIssuerCharg", nullptr, [&] { return ResEbIssuerCharg(kPort, 38400, "t"); }},
      {"EbTransCan2", nullptr, [&] { return EbTransCan2(kPort, 38400, "t", "line"); }},
      {"ResEbTransCon", nullptr, [&] { return ResEbTransCon(kPort, 38400, "00", "t"); }},
      {"EbBeforeTransApp", nullptr, [&] { return EbBeforeTransApp(kPort, 38400, extra, out); }},
      {"EbTransApp", card,
       [&] {
         return EbTransApp(kPort, 38400, "F3x", "0123456789ABCDEFGHIJ", "1", "5000", "TENBYTES10",
                           "FOURTEENBYTES!", out);
       }},
      {"EbChargContact", card,
       [&] {
         return EbChargContact(kPort, 38400, "FOURTEENBYTES!", "5000", "TENBYTES10", "1", out);
       }},
      {"EbTransCan", card, [&] { return EbTransCan(kPort, 38400, "t", "5000", out); }},
      {"EbAmtBfCheck", card, [&] { return EbAmtBfCheck(kPort, 38400, out); }},
      {"CashIC", [&] { customer.choosesAccount(bytesOf(kAccount)); },
       [&] {
         // The two accounts end in 7890 and 4321, which are the endings the masked accounts line
         // below expects. The piece 98765 from the middle of the second one is among the secrets
         // searched for.
         return CashIC(kPort, 38400, kAccount, "220987654321", "", "", "", "", "", "", "", "", "00",
                       out);
       }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    if (c.customerDoes) c.customerDoes();
    EXPECT_GE(c.call(), 0);
  }
  // SignTest is given no path, so it runs with the temporary folder as working directory, where a
  // relative path would land. The check on its result is an EXPECT, which goes on after a failure,
  // so the directory is always put back.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(settings.root());
  signs();
  EXPECT_GT(SignTest(kPort, "PDX-5000"), 0);
  std::filesystem::current_path(cwd);
  const std::string trace = fileText(tracePath);
  for (const Call& c : calls) {
    // The space in front and the space or newline behind make the match a whole word: a trace that
    // held only sign_callA would not pass for sign_call.
    const std::string named = std::string(" ") + c.name;
    EXPECT_TRUE(trace.find(named + " ") != std::string::npos ||
                trace.find(named + "\n") != std::string::npos)
        << c.name;
  }
  EXPECT_NE(trace.find(" SignTest port 5"), std::string::npos);
  // Frames both ways with their times, decoded, and each call's result.
  for (const char* line :
       {"PC>PAD A0 device check", "PAD>PC 06 ACK",
        "PC>PAD A7 sign start: sign-data key (not shown)", "|   서명해주세요   |",
        "PAD>PC B2 sign data: serial SIM0000000000001, sign data ",
        "PAD>PC B4 PIN answer: PIN field ****************",
        "PAD>PC B3 entry answer: 8 characters, masked",
        "PAD>PC B3 entry answer: number *******4321",
        "PAD>PC D1 card answer: card data ************9012",
        "PAD>PC D3 account answer: account ********7890", "accounts ********7890, ********4321",
        "wait 100 ms: no byte came", "result 0"}) {
    // The number of asterisks is part of the check: the 16-character card data shows as twelve
    // asterisks and 9012, the 12-digit account as eight and 7890, while the password leaves only
    // its length, 8.
    EXPECT_NE(trace.find(line), std::string::npos) << line;
  }
  // Whole values are listed, since their last four characters may appear. signData still holds
  // what sign_callA wrote, the last call given that buffer, so its first 8 bytes can be searched
  // for as well.
  std::vector<std::string> secrets = {
      kTestSignKey,    kTestSignMasterKey, kPinKey,  kPinField,    kPassword,
      kCustomerNumber, kCardData,          kAccount, "1234567890", "98765"};
  // The sign data itself, as raw bytes.
  secrets.emplace_back(reinterpret_cast<const char*>(signData), 8);
  for (const std::string& secret : secrets) {
    EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
  }
}

// Texts that hold the field separator and the other bytes with a meaning on the line.
const std::string kSeparators =
    "\x1C"
    "\x1D"
    "\x1E"
    "\x1F"
    "\x02"
    "\x03"
    "\x04"
    "\x06"
    "\x15"
    "\x1B"
    "\x10"
    "\n"
    "\r";
// 31 bytes: the 13 separators twice, between A, 01 and 03. None of them is NUL, so c_str() hands
// over the whole text. kSeparators must stay above this line, as globals in one source file are
// initialized in order.
const std::string kHostile = "A" + kSeparators + "01" + kSeparators + "03";

// Every line of a trace is one of its own: the call's heading or a timed line, with no control
// byte in it.
void expectOnlyTraceLines(const std::string& trace) {
  // The cast matters where char is signed: the bytes of the Korean display text are 0x80 and
  // above, would turn negative, and would be taken for control bytes below 0x20.
  const auto raw = std::find_if(trace.begin(), trace.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\n') || byte == 0x7F;
  });
  // The message is built only when the check fails, so the end iterator is never dereferenced.
  EXPECT_EQ(raw, trace.end()) << "raw byte " << int{static_cast<unsigned char>(*raw)};
  std::istringstream lines(trace);
  // regex_match has to cover the whole line. A timed line needs exactly three decimals and a space
  // after them, so a forged line such as " 0.1 FORGED" matches neither pattern, and an empty line
  // fails too.
  const std::regex heading(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} UTC \w+.*)");
  const std::regex timed(R"( *\d+\.\d{3} .*)");
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line, heading) || std::regex_match(line, timed)) << line;
  }
}

// Checks the trace call by call, so that a key found in it is reported under the export that wrote
// it. Only forms of the three stored keys are searched for here, not the customer's data.
TEST_F(SupportTrace, NoFormOfAKeyAfterAnyExportWhateverTheCallersTextsHold) {
  sim::PadSimulator& pad = startPad();

  char out[2048] = {};
  char extra[8] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  auto& customer = pad.customer();
  const auto signs = [&] { customer.signs(*sim::Signature::builtIn("zigzag")); };
  const auto card = [&] { customer.presentsCard({}); };
  const auto pin = [&] { customer.entersPin(kPinField); };
  const char* h = kHostile.c_str();
  // PIN request texts that put a separator where a search for the first one would take the
  // text's end, among them one that would leave the key exactly where a display line starts.
  const std::string pinTexts[] = {"\x1C" + std::string(19, 'x'),
                                  "\x1C"
                                  "01",
                                  kHostile,
                                  std::string(7, 'x') +
                                      "\x1C"
                                      "01" +
                                      std::string(12, 'x'),
                                  std::string(40, '\x1C')};
  // The name is a std::string here, so that " " + c.name joins text; with two plain character
  // pointers it would not compile.
  struct Call {
    std::string name;
    std::function<void()> customerDoes;
    std::function<int()> call;
  };
  std::vector<Call> calls = {
      {"set_signpad", nullptr, [&] { return set_signpad("PDX-5000"); }},
      {"sign_call", signs,
       [&] { return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }},
      {"sign_callA", signs,
       [&] { return sign_callA(kPort, 38400, "5000", out, signData, trailer, bmp.c_str()); }},
      {"keypad_call", [&] { customer.typesAndEnters(kCustomerNumber); },
       [&] { return keypad_call(kPort, 38400, out); }},
      {"keypadpin_call", [&] { customer.typesAndEnters(kPassword); },
       [&] { return keypadpin_call(kPort, 38400, out); }},
      {"rf_call", [&] { customer.presentsCard(bytesOf(kCardData)); },
       [&] { return rf_call(kPort, 38400, "5000", extra, out); }},
      {"qrcode_call", nullptr, [&] { return qrcode_call(kPort, 38400, h, qrFile.c_str()); }},
      {"EbTermInstal", nullptr, [&] { return EbTermInstal(kPort, 38400, h, out); }},
      {"ResEbTermInstal", nullptr, [&] { return ResEbTermInstal(kPort, 38400, h); }},
      {"EbIssuerInfoBody", nullptr, [&] { return EbIssuerInfoBody(kPort, 38400, h, out); }},
      {"ResEbIssuerInfoBody", nullptr, [&] { return ResEbIssuerInfoBody(kPort, 38400, h); }},
      {"EbIssuerLimit", nullptr, [&] { return EbIssuerLimit(kPort, 38400, h, out); }},
      {"ResEbIssuerLimit", nullptr, [&] { return ResEbIssuerLimit(kPort, 38400, h); }},
      {"EbIssuerCharg", nullptr, [&] { return EbIssuerCharg(kPort, 38400, h, out); }},
      {"ResEbIssuerCharg", nullptr, [&] { return ResEbIssuerCharg(kPort, 38400, h); }},
      {"EbTransCan2", nullptr, [&] { return EbTransCan2(kPort, 38400, h, h); }},
      {"ResEbTransCon", nullptr, [&] { return ResEbTransCon(kPort, 38400, "00", h); }},
      {"ResEbTransCon", nullptr, [&] { return ResEbTransCon(kPort, 38400, "01", h); }},
      {"EbBeforeTransApp", nullptr, [&] { return EbBeforeTransApp(kPort, 38400, extra, out); }},
      {"EbTransApp", card, [&] { return EbTransApp(kPort, 38400, h, h, h, "5000", h, h, out); }},
      {"EbChargContact", card, [&] { return EbChargContact(kPort, 38400, h, "5000", h, h, out); }},
      {"EbTransCan", card, [&] { return EbTransCan(kPort, 38400, h, "5000", out); }},
      {"EbAmtBfCheck", card, [&] { return EbAmtBfCheck(kPort, 38400, out); }},
      {"CashIC", [&] { customer.choosesAccount(bytesOf(kAccount)); },
       [&] { return CashIC(kPort, 38400, kAccount, h, h, "", "", "", "", "", "", "", h, out); }},
  };
  // The lambdas capture by reference and run after this loop has ended. That holds because text
  // refers to an element of pinTexts, which lives until the end of the test; a loop variable that
  // was a copy would be gone.
  for (const std::string& text : pinTexts) {
    calls.push_back({"pin_call", pin, [&] { return pin_call(text.c_str(), kPort, 38400, out); }});
    // The one function under its second name, traced under its first.
    calls.push_back({"pin_callA", pin, [&] { return pin_callA(text.c_str(), kPort, 38400, out); }});
  }
  const auto cwd = std::filesystem::current_path();
  calls.push_back({"SignTest", signs, [&] {
                     std::filesystem::current_path(settings.root());
                     // The result is kept in a variable so that the working directory is restored
                     // before the lambda returns.
                     const int result = SignTest(kPort, "PDX-5000");
                     std::filesystem::current_path(cwd);
                     return result;
                   }});

  std::vector<std::string> forms;
  for (const char* key : {kTestSignKey, kTestSignMasterKey, kPinKey}) {
    // The strings are moved out of the temporary list that keyForms returns, which lives until
    // this inner loop ends.
    for (std::string& form : keyForms(key)) forms.push_back(std::move(form));
  }
  // Length of the trace before the current call. If the first call leaves 300 bytes, the second
  // call's part starts at offset 300; this relies on the trace only being appended to.
  std::size_t seen = 0;
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    if (c.customerDoes) c.customerDoes();
    // The result is not checked, as an export may refuse such texts; what counts here is what it
    // leaves in the trace.
    c.call();
    const std::string trace = fileText(tracePath);
    // Stops the test if the call added nothing, since the searches below would then pass on an
    // empty part. It also keeps substr from throwing on a trace that became shorter.
    ASSERT_GT(trace.size(), seen);
    const std::string part = trace.substr(seen);
    seen = trace.size();
    EXPECT_TRUE(part.find(" " + c.name + " ") != std::string::npos ||
                part.find(" " + c.name + "\n") != std::string::npos);
    for (const std::string& form : forms) {
      EXPECT_EQ(part.find(form), std::string::npos) << "key form \"" << form << "\"";
    }
    expectOnlyTraceLines(part);
  }
}

// What the pad sends goes into the trace escaped: a serial number or an answer's type field
// cannot start a line of its own or carry a terminal's control sequence.
TEST_F(SupportTrace, PadTextsAreEscaped) {
  sim::SimOptions options;
  // Written out raw, the newline would end the trace line and leave " 0.1 FORGED" as a line of its
  // own, which expectOnlyTraceLines rejects.
  options.serialNumber = "\x1B[2J\n 0.1 FORGED";
  sim::PadSimulator& pad = startPad(options);
  char serial[32] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  pad.customer().signs(*sim::Signature::builtIn("zigzag"));
  EXPECT_GT(sign_call(kPort, 38400, "5000", serial, signData, trailer, bmp.c_str()), 0);
  // After the first byte come two bytes that the trace shows as the type, a carriage return and a
  // backslash, and then the four bytes of "data" that it only counts.
  pad.on(0xE7).withPayload(Bytes{0x7E, '\r', '\\', 'd', 'a', 't', 'a'});
  char type[8] = {};
  char answer[400] = {};
  EbBeforeTransApp(kPort, 38400, type, answer);
  const std::string trace = fileText(tracePath);
  expectOnlyTraceLines(trace);
  // The escape byte appears as the four characters \x1B and the newline as \x0A, so the whole
  // serial number stays on one line.
  EXPECT_NE(trace.find("serial \\x1B[2J\\x0A 0.1 FORGED, sign data"), std::string::npos);
  // The backslash from the pad is doubled, which tells it apart from one that begins an escape.
  EXPECT_NE(trace.find("type \\x0D\\\\, 4 bytes of data"), std::string::npos);
}

// A trace path that names no plain file: the call runs as it would untraced, and whatever the
// path names is left as it was.
class TraceFileTest : public ::testing::Test {
 protected:
  // Only chooses the path. Each test decides what stands there, and tracing stays off until
  // traceTo.
  void SetUp() override { tracePath_ = settings_.root() + "/trace.txt"; }
  void TearDown() override { ::unsetenv("ORVEKA_TRACE"); }

  void traceTo(const std::string& path) const { ::setenv("ORVEKA_TRACE", path.c_str(), 1); }

  TempSettings settings_;
  std::string tracePath_;
};

TEST_F(TraceFileTest, IsCreatedForItsOwnerOnly) {
  settings_.setModel("PDX-5000");
  // Under mask 022 a file created with the usual 0666 would come out as 0644, so finding 0600
  // shows that the library asked for it itself. The mask is process-wide and is put back right
  // after the call.
  const mode_t before = ::umask(022);
  traceTo(tracePath_);
  EXPECT_EQ(set_signpad("PDX-5000"), 0);
  ::umask(before);
  struct stat info {};
  ASSERT_EQ(::stat(tracePath_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(fileText(tracePath_).find(" set_signpad"), std::string::npos);
}

// Tries a link to an existing file and a link to a name that does not exist. Following the first
// could change the target's text; following the second could create missing.txt.
TEST_F(TraceFileTest, ALinkIsNotFollowed) {
  const std::string target = settings_.root() + "/target.txt";
  const std::string missing = settings_.root() + "/missing.txt";
  std::ofstream(target) << "untouched\n";
  const std::string toTarget = tracePath_;
  const std::string toMissing = settings_.root() + "/dangling.txt";
  ASSERT_EQ(::symlink(target.c_str(), toTarget.c_str()), 0);
  ASSERT_EQ(::symlink(missing.c_str(), toMissing.c_str()), 0);
  for (const std::string& link : {toTarget, toMissing}) {
    SCOPED_TRACE(link);
    traceTo(link);
    EXPECT_EQ(set_signpad("PDX-5000"), 0);
    char result[40] = {};
    // Port 0 fails without a pad, so this call too has a known result that the refused trace path
    // must not alter.
    EXPECT_EQ(keypad_call(0, 38400, result), ORVEKA_PORT_FAILED);
  }
  EXPECT_EQ(fileText(target), "untouched\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// Opening a FIFO for writing normally blocks until someone reads from it, and nobody does here.
// The same two calls run untraced first, and their results are what the traced run must repeat.
TEST_F(TraceFileTest, AFifoNeitherBlocksNorChangesACall) {
  ASSERT_EQ(::mkfifo(tracePath_.c_str(), 0600), 0);
  const auto calls = [] {
    char result[40] = {};
    return std::vector<int>{set_signpad("PDX-5000"), keypad_call(0, 38400, result)};
  };
  const std::vector<int> untraced = calls();
  traceTo(tracePath_);
  // Needs a thread of its own: a deferred task would never become ready in wait_for, and a direct
  // call that blocked would hang the test.
  auto traced = std::async(std::launch::async, calls);
  if (traced.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the calls wait on the FIFO";
    // A reader lets the blocked open go on, so the test can end.
    const int reader = ::open(tracePath_.c_str(), O_RDONLY | O_NONBLOCK);
    // The reader stays open until the calls are through, because a write to a FIFO without a
    // reader raises SIGPIPE. Without the reader, the future's destructor would wait forever on a
    // blocked call.
    traced.wait();
    if (reader >= 0) ::close(reader);
    return;
  }
  EXPECT_EQ(traced.get(), untraced);
}

}  // namespace
}  // namespace orveka::test
