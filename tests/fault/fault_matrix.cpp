// The fault matrix: every export that talks to the pad, at every phase of its exchange, meets
// every fault a line can have; each call ends within its maximum with a defined code, leaves no
// window open, and the next call on a sound line works.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "OrvekaSignPad.h"
#include "support/faulty_pad.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"
#include "support/sign_keys.h"

namespace orveka::test {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr unsigned kPort = 5;
constexpr char kPinKey[] = "0123456789ABCDEF";

enum class Phase { DeviceCheck, Request, QuickCheck, AnswerWait, Window, ClosingCheck };

const char* phaseName(Phase phase) {
  switch (phase) {
    case Phase::DeviceCheck:
      return "DeviceCheck";
    case Phase::Request:
      return "Request";
    case Phase::QuickCheck:
      return "QuickCheck";
    case Phase::AnswerWait:
      return "AnswerWait";
    case Phase::Window:
      return "Window";
    case Phase::ClosingCheck:
      return "ClosingCheck";
  }
  return "?";
}

const char* faultName(LineFault fault) {
  switch (fault) {
    case LineFault::None:
      return "None";
    case LineFault::HungUp:
      return "HungUp";
    case LineFault::Silence:
      return "Silence";
    case LineFault::NoiseStream:
      return "NoiseStream";
    case LineFault::TricklingBytes:
      return "TricklingBytes";
    case LineFault::LyingLength:
      return "LyingLength";
    case LineFault::BadCheckByte:
      return "BadCheckByte";
  }
  return "?";
}

Bytes withFiller(std::initializer_list<std::uint8_t> head, std::size_t filler) {
  Bytes out(head);
  for (std::size_t i = 0; i < filler; ++i) out.push_back(static_cast<std::uint8_t>('0' + i % 10));
  return out;
}

// The output areas of every call, large enough for each.
struct Outputs {
  char text[2048] = {};
  char extra[8] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
};

// One export as the matrix drives it.
struct ExportCase {
  const char* name;
  std::function<int(Outputs&, const char* bmp, int baud)> call;
  FaultyPad::Exchange exchange;
  std::set<Phase> phases;  // where its exchange has something to go wrong
  int success;             // the result of a sound exchange
  bool window;             // a window waits for the pad or the operator
};

Bytes signDataAnswer() {
  Bytes answer = {0xB2};
  const std::string serial = "SN00000000000042";
  answer.insert(answer.end(), serial.begin(), serial.end());
  answer.push_back(0x00);
  answer.push_back(16);
  for (int i = 0; i < 16; ++i) answer.push_back(static_cast<std::uint8_t>(i * 7));
  answer.push_back(0x00);
  for (int i = 0; i < 32; ++i) answer.push_back(static_cast<std::uint8_t>(0xA0 + i));
  return answer;
}

FaultyPad::Exchange answered(std::vector<std::uint8_t> codes, Bytes answer, int delayMs) {
  FaultyPad::Exchange e;
  e.requestCodes = std::move(codes);
  e.answer = std::move(answer);
  e.answerDelayMs = delayMs;
  return e;
}

FaultyPad::Exchange acknowledged(std::uint8_t requestCode) {
  FaultyPad::Exchange e;
  e.requestCodes = {requestCode};
  e.acknowledges = true;
  return e;
}

FaultyPad::Exchange signing() {
  FaultyPad::Exchange e;
  e.requestCodes = {0xA7};
  e.signs = true;
  e.signDataAnswer = signDataAnswer();
  return e;
}

FaultyPad::Exchange sentOnly(std::uint8_t requestCode) {
  FaultyPad::Exchange e;
  e.requestCodes = {requestCode};
  return e;
}

const std::set<Phase> kReaderPhases = {Phase::DeviceCheck, Phase::Request, Phase::QuickCheck,
                                       Phase::AnswerWait,  Phase::Window,  Phase::ClosingCheck};
const std::set<Phase> kCardWindowPhases = {Phase::DeviceCheck, Phase::Request, Phase::QuickCheck,
                                           Phase::AnswerWait, Phase::Window};
const std::set<Phase> kNoCheckWindowPhases = {Phase::Request, Phase::QuickCheck, Phase::AnswerWait,
                                              Phase::Window};
const std::set<Phase> kRequestPhases = {Phase::Request, Phase::QuickCheck, Phase::AnswerWait};
const std::set<Phase> kTextPhases = {Phase::Request, Phase::AnswerWait};

const Bytes kEntryAnswer = {0xB3, '0', '5', '1', '2', '3', '4', '5'};
const Bytes kPinAnswer = {0xB4, '1', '6', 'x', 'y', '0', '1', '2', '3', '4', '5',
                          '6',  '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
const Bytes kCardAnswer = {0xD1, '1', '6', 'x', '9', '4', '1', '0', '1', '2',
                           '3',  '4', '5', '6', '7', '8', '9', '0', '1', '2'};

const std::vector<ExportCase>& exportCases() {
  static const std::vector<ExportCase> cases = {
      {"sign_call",
       [](Outputs& o, const char* bmp, int baud) {
         return sign_call(kPort, baud, "5000", o.text, o.signData, o.trailer, bmp);
       },
       signing(), kReaderPhases, 16, true},
      {"sign_callA",
       [](Outputs& o, const char* bmp, int baud) {
         return sign_callA(kPort, baud, "5000", o.text, o.signData, o.trailer, bmp);
       },
       signing(), kReaderPhases, 16, true},
      {"SignTest", [](Outputs&, const char*, int) { return SignTest(kPort, "PDX-5000\0\0"); },
       signing(), kReaderPhases, 16, true},
      {"keypad_call",
       [](Outputs& o, const char*, int baud) { return keypad_call(kPort, baud, o.text); },
       answered({0xA3}, kEntryAnswer, 300), kReaderPhases, 0, true},
      {"keypad_callA",
       [](Outputs& o, const char*, int baud) { return keypad_callA(kPort, baud, o.text); },
       answered({0xA3}, kEntryAnswer, 300), kReaderPhases, 0, true},
      {"keypadpin_call",
       [](Outputs& o, const char*, int baud) { return keypadpin_call(kPort, baud, o.text); },
       answered({0xA3}, kEntryAnswer, 300), kReaderPhases, 0, true},
      {"keypadpin_callA",
       [](Outputs& o, const char*, int baud) { return keypadpin_callA(kPort, baud, o.text); },
       answered({0xA3}, kEntryAnswer, 300), kReaderPhases, 0, true},
      {"pin_call",
       [](Outputs& o, const char*, int baud) { return pin_call("PIN", kPort, baud, o.text); },
       answered({0xA4}, kPinAnswer, 300), kReaderPhases, 0, true},
      {"pin_callA",
       [](Outputs& o, const char*, int baud) { return pin_callA("PIN", kPort, baud, o.text); },
       answered({0xA4}, kPinAnswer, 300), kReaderPhases, 0, true},
      {"rf_call",
       [](Outputs& o, const char*, int baud) {
         return rf_call(kPort, baud, "5000", o.extra, o.text);
       },
       answered({0xC1}, kCardAnswer, 400), kReaderPhases, 0, true},
      {"rf_callA",
       [](Outputs& o, const char*, int baud) {
         return rf_callA(kPort, baud, "5000", o.extra, o.text);
       },
       answered({0xC1}, kCardAnswer, 400), kReaderPhases, 0, true},
      {"qrcode_call",
       [](Outputs&, const char* bmp, int baud) { return qrcode_call(kPort, baud, "QR", bmp); },
       sentOnly(0xC2),
       {Phase::DeviceCheck, Phase::Request},
       0,
       false},
      {"EbTermInstal",
       [](Outputs& o, const char*, int baud) { return EbTermInstal(kPort, baud, "1", o.text); },
       answered({0xE1}, withFiller({0xF1}, 59), 300),
       {Phase::DeviceCheck, Phase::Request, Phase::QuickCheck, Phase::AnswerWait},
       0,
       false},
      {"ResEbTermInstal",
       [](Outputs&, const char*, int baud) { return ResEbTermInstal(kPort, baud, "text"); },
       acknowledged(0x1F), kTextPhases, 0, false},
      {"EbIssuerInfoBody",
       [](Outputs& o, const char*, int baud) { return EbIssuerInfoBody(kPort, baud, "1", o.text); },
       answered({0xE2}, withFiller({0xF2}, 39), 300), kRequestPhases, 0, false},
      {"ResEbIssuerInfoBody",
       [](Outputs&, const char*, int baud) { return ResEbIssuerInfoBody(kPort, baud, "text"); },
       acknowledged(0x2F), kTextPhases, 0, false},
      {"EbIssuerLimit",
       [](Outputs& o, const char*, int baud) { return EbIssuerLimit(kPort, baud, "12", o.text); },
       answered({0xE3}, withFiller({0xF3}, 58), 150), kRequestPhases, 0, false},
      {"ResEbIssuerLimit",
       [](Outputs&, const char*, int baud) { return ResEbIssuerLimit(kPort, baud, "text"); },
       acknowledged(0x3F), kTextPhases, 0, false},
      {"EbIssuerCharg",
       [](Outputs& o, const char*, int baud) { return EbIssuerCharg(kPort, baud, "12", o.text); },
       answered({0xE4}, withFiller({0xF4}, 68), 150), kRequestPhases, 0, false},
      {"ResEbIssuerCharg",
       [](Outputs&, const char*, int baud) { return ResEbIssuerCharg(kPort, baud, "text"); },
       acknowledged(0x4F), kTextPhases, 0, false},
      {"EbTransCan2",
       [](Outputs&, const char*, int baud) { return EbTransCan2(kPort, baud, "text", "line"); },
       acknowledged(0x6F), kTextPhases, 0, false},
      {"ResEbTransCon",
       [](Outputs&, const char*, int baud) { return ResEbTransCon(kPort, baud, "00", "text"); },
       acknowledged(0x7F), kTextPhases, 0, false},
      {"EbBeforeTransApp",
       [](Outputs& o, const char*, int baud) {
         return EbBeforeTransApp(kPort, baud, o.extra, o.text);
       },
       answered({0xE7}, {0x7E, '0', '0'}, 350), kRequestPhases, 0, false},
      {"EbTransApp",
       [](Outputs& o, const char*, int baud) {
         return EbTransApp(kPort, baud, "abc", "01234567890123456789", "1", "5000", "0123456789",
                           "01234567890123", o.text);
       },
       answered({0xE5}, withFiller({0xF5}, 345), 300), kCardWindowPhases, 0, true},
      {"EbChargContact",
       [](Outputs& o, const char*, int baud) {
         return EbChargContact(kPort, baud, "01234567890123", "5000", "0123456789", "1", o.text);
       },
       answered({0xE6}, withFiller({0xF6}, 221), 300), kCardWindowPhases, 0, true},
      {"EbTransCan",
       [](Outputs& o, const char*, int baud) {
         return EbTransCan(kPort, baud, "text", "5000", o.text);
       },
       answered({0x6F}, withFiller({0xF0}, 227), 300), kNoCheckWindowPhases, 0, true},
      {"EbAmtBfCheck",
       [](Outputs& o, const char*, int baud) { return EbAmtBfCheck(kPort, baud, o.text); },
       answered({0xE8}, withFiller({0xF8}, 74), 300), kCardWindowPhases, 0, true},
      {"CashIC",
       [](Outputs& o, const char*, int baud) {
         return CashIC(kPort, baud, "111", "222", "333", "", "", "", "", "", "", "", "00", o.text);
       },
       answered({0xC3}, {0xD3, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3'},
                300),
       kNoCheckWindowPhases, 0, true},
  };
  return cases;
}

bool hasOpeningCheck(const ExportCase& e) {
  return e.phases.count(Phase::DeviceCheck) != 0;
}

FaultTrigger triggerFor(const ExportCase& e, Phase phase) {
  switch (phase) {
    case Phase::DeviceCheck:
      return FaultTrigger::DeviceCheck;
    case Phase::Request:
      return hasOpeningCheck(e) ? FaultTrigger::AfterDeviceCheck : FaultTrigger::Opening;
    case Phase::QuickCheck:
      return FaultTrigger::Request;
    case Phase::AnswerWait:
      return FaultTrigger::AnswerWait;
    case Phase::Window:
      return FaultTrigger::Manual;
    case Phase::ClosingCheck:
      return FaultTrigger::ClosingCheck;
  }
  return FaultTrigger::Manual;
}

// What the header promises for an export: the longest it takes outside its windows (at 38400
// bits/s, a line that takes what is sent), and the codes it returns.
struct Promise {
  long long limitMs;
  std::set<int> codes;
  bool judgesNoReply;  // its result does not depend on the pad's reply (qrcode_call's picture)
};

constexpr int kSuccess = 1;  // stands for the export's own success result in `codes`

const Promise& promiseFor(const std::string& name) {
  using P = Promise;
  static const std::vector<std::pair<std::vector<std::string>, Promise>> promises = {
      {{"sign_call", "sign_callA", "SignTest"}, P{90000, {kSuccess, -1, -2, -3, -5, -6}, false}},
      {{"keypad_call", "keypad_callA", "keypadpin_call", "keypadpin_callA", "pin_call",
        "pin_callA"},
       P{20000, {kSuccess, -1, -2, -3, -5, -6}, false}},
      {{"rf_call", "rf_callA"}, P{20000, {kSuccess, -1, -2, -3, -4, -5, -6}, false}},
      {{"qrcode_call"}, P{8000, {kSuccess, -1, -2, -6}, true}},
      {{"EbTermInstal"}, P{20000, {kSuccess, -1, -2, -3, -6}, false}},
      {{"EbIssuerInfoBody", "EbIssuerLimit", "EbIssuerCharg"},
       P{4000, {kSuccess, -1, -3, -6}, false}},
      {{"EbBeforeTransApp"}, P{3000, {kSuccess, -1, -3, -6}, false}},
      {{"ResEbTermInstal", "ResEbIssuerInfoBody", "ResEbIssuerLimit", "ResEbIssuerCharg",
        "EbTransCan2"},
       P{5000, {kSuccess, -1, -3, -6}, false}},
      {{"ResEbTransCon"}, P{5000, {kSuccess, -1}, true}},
      {{"EbTransApp", "EbChargContact", "EbAmtBfCheck"},
       P{18000, {kSuccess, -1, -2, -3, -4, -5, -6}, false}},
      {{"EbTransCan"}, P{10000, {kSuccess, -1, -3, -4, -5, -6}, false}},
      {{"CashIC"}, P{13000, {kSuccess, -1, -3, -4, -5, -6}, false}},
  };
  for (const auto& [names, promise] : promises) {
    if (std::find(names.begin(), names.end(), name) != names.end()) return promise;
  }
  static const Promise none{0, {}, false};
  ADD_FAILURE() << "no promise for " << name;
  return none;
}

// What a cell must come to.
struct Expectation {
  long long maxMs;        // outside the call's windows
  std::set<int> results;  // the codes it may end with
};

// How long the operator leaves an open window before pressing Esc: long enough for a sound
// exchange (the signature's pen-up confirms a second after the strokes).
constexpr int kOperatorWaitsMs = 2500;
// What the scheduling of the test's own threads may add.
constexpr long long kSlackMs = 500;

// A defined code of the export. Success only where the fault cannot have touched what the call
// returns: the closing device check (its result is not used), or a reply the export never
// judges. A hung-up line gives what silence gives, or -1 once the port reports the hang-up.
Expectation expectationFor(const ExportCase& e, Phase phase, LineFault /*fault*/) {
  const Promise& promise = promiseFor(e.name);
  Expectation x;
  x.maxMs = promise.limitMs + kSlackMs;
  const bool successPossible = phase == Phase::ClosingCheck || promise.judgesNoReply;
  for (const int code : promise.codes) {
    if (code != kSuccess) x.results.insert(code);
  }
  if (successPossible) x.results.insert(e.success);
  return x;
}

struct Cell {
  const ExportCase* exportCase;
  Phase phase;
  LineFault fault;
};

// gtest names a cell by its export, phase and fault.
void PrintTo(const Cell& cell, std::ostream* out) {
  *out << cell.exportCase->name << " / " << phaseName(cell.phase) << " / " << faultName(cell.fault);
}

std::vector<Cell> allCells() {
  std::vector<Cell> cells;
  const LineFault faults[] = {LineFault::HungUp,      LineFault::Silence,
                              LineFault::NoiseStream, LineFault::TricklingBytes,
                              LineFault::LyingLength, LineFault::BadCheckByte};
  for (const ExportCase& e : exportCases()) {
    for (const Phase phase : e.phases) {
      for (const LineFault fault : faults) cells.push_back({&e, phase, fault});
    }
  }
  return cells;
}

std::string cellName(const ::testing::TestParamInfo<Cell>& info) {
  return std::string(info.param.exportCase->name) + "_" + phaseName(info.param.phase) + "_" +
         faultName(info.param.fault);
}

// The operator at the PC during one call: presses Esc (again every 250 ms) once a window has
// been open for `waitMs`, or at once after starting the pad's fault when `faultOnWindow`. Counts
// how long windows were open: that is the customer's and the operator's time, not the call's.
class Operator {
 public:
  Operator(ScriptedOperator& op, FaultyPad* pad, int waitMs, bool faultOnWindow)
      : thread_([&op, pad, waitMs, faultOnWindow, this] {
          Clock::time_point shownAt{};
          Clock::time_point lastEsc{};
          while (!done_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = Clock::now();
            if (op.openTemplate() == 0) {
              if (shownAt != Clock::time_point{}) windowMs_ += msBetween(shownAt, now);
              shownAt = {};
              continue;
            }
            if (shownAt == Clock::time_point{}) {
              shownAt = now;
              if (faultOnWindow && pad != nullptr) pad->trigger();
            }
            const int wait = faultOnWindow ? 50 : waitMs;
            if (now - shownAt < std::chrono::milliseconds(wait)) continue;
            if (now - lastEsc < std::chrono::milliseconds(250)) continue;
            lastEsc = now;
            orveka_cancel();
          }
        }) {}
  ~Operator() {
    done_.store(true);
    thread_.join();
  }
  // The time windows were open, up to now (a window still open is not counted).
  long long windowMs() const { return windowMs_.load(); }

  static long long msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<long long> windowMs_{0};
  std::thread thread_;
};

// Each cell's outcome as one line, on the test's output and, when ORVEKA_MATRIX_REPORT names a
// file, appended to it (one write per line, so cells running side by side do not mix).
void report(const Cell& cell, int result, long long ms) {
  char line[256];
  const int n =
      std::snprintf(line, sizeof line, "%s %s %s: result %d, %lld ms\n", cell.exportCase->name,
                    phaseName(cell.phase), faultName(cell.fault), result, ms);
  std::fputs(line, stdout);
  const char* path = std::getenv("ORVEKA_MATRIX_REPORT");
  if (path == nullptr || *path == '\0' || n <= 0) return;
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (::write(fd, line, static_cast<std::size_t>(n)) != n) ADD_FAILURE() << "report " << path;
  ::close(fd);
}

// The settings of a cell (model, keys) and its working folder, where SignTest writes its picture;
// returns the path of the picture file that the calls take (the QR picture) or write.
std::string prepareCellFolder(const TempSettings& settings) {
  settings.setModel("PDX-5000");
  settings.set("Pin-Key", kPinKey);
  storeTestSignKeys(settings);
  if (::chdir(settings.root().c_str()) != 0) ADD_FAILURE() << "chdir";
  std::string bmp = settings.root() + "/sign.bmp";
  std::FILE* picture = std::fopen(bmp.c_str(), "wb");
  const std::vector<char> bytes(1086, '\x55');
  std::fwrite(bytes.data(), 1, bytes.size(), picture);
  std::fclose(picture);
  return bmp;
}

class FaultMatrix : public ::testing::TestWithParam<Cell> {
 protected:
  FaultMatrix() : bmp(prepareCellFolder(settings)) {}

  TempSettings settings;
  ScriptedOperator op;
  std::string bmp;
};

TEST_P(FaultMatrix, EndsInTimeWithADefinedCodeAndTheNextCallWorks) {
  const Cell& cell = GetParam();
  const ExportCase& e = *cell.exportCase;
  const Expectation expected = expectationFor(e, cell.phase, cell.fault);
  Outputs outputs;
  {
    FaultyPad pad(e.exchange, cell.fault, triggerFor(e, cell.phase));
    settings.setPort(kPort, pad.devicePath());
    const Operator pc(op, &pad, kOperatorWaitsMs, cell.phase == Phase::Window);
    const auto started = Clock::now();
    const int result = e.call(outputs, bmp.c_str(), 38400);
    // Outside its windows: the time the header's limit is about.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const long long took = Operator::msBetween(started, Clock::now()) - 20 - pc.windowMs();
    report(cell, result, took);
    EXPECT_TRUE(expected.results.count(result) != 0) << "result " << result;
    EXPECT_LE(took, expected.maxMs);
    EXPECT_EQ(op.openTemplate(), 0) << "a window is left open";
    EXPECT_EQ(orveka_cancel(), 0) << "a window is left open";
  }
  // The next call, on a sound line, works.
  FaultyPad sound(e.exchange, LineFault::None, FaultTrigger::Manual);
  settings.setPort(kPort, sound.devicePath());
  const Operator pc(op, nullptr, 10000, false);
  EXPECT_EQ(e.call(outputs, bmp.c_str(), 38400), e.success) << "the next call";
}

INSTANTIATE_TEST_SUITE_P(EveryExportPhaseAndFault, FaultMatrix, ::testing::ValuesIn(allCells()),
                         cellName);

// A pad that hangs up before the call (the cells without an opening check) leaves its port's path
// with the call. Cells run side by side, each process making pads: the path of a hung-up line
// must name no pad made after it, or the call would talk to that pad and hold its port, and that
// cell's own call would find its port in use (-1).
TEST(HungUpPad, ItsPortNamesNoPadMadeAfterIt) {
  TempSettings settings;
  ScriptedOperator op;
  const std::string bmp = prepareCellFolder(settings);
  const auto keypad =
      std::find_if(exportCases().begin(), exportCases().end(),
                   [](const ExportCase& e) { return e.name == std::string("keypad_call"); });
  ASSERT_NE(keypad, exportCases().end());
  FaultyPad gone(keypad->exchange, LineFault::HungUp, FaultTrigger::Opening);
  std::vector<std::unique_ptr<FaultyPad>> later;
  for (int i = 0; i < 4; ++i) {
    later.push_back(
        std::make_unique<FaultyPad>(keypad->exchange, LineFault::None, FaultTrigger::Manual));
    EXPECT_NE(later.back()->devicePath(), gone.devicePath()) << "pad " << i;
  }
  settings.setPort(kPort, gone.devicePath());
  const Operator pc(op, nullptr, kOperatorWaitsMs, false);
  Outputs outputs;
  EXPECT_EQ(keypad->call(outputs, bmp.c_str(), 38400), ORVEKA_PORT_FAILED);
  for (const auto& pad : later) EXPECT_TRUE(pad->received().empty()) << pad->devicePath();
}

// A sound exchange on a slower line, or with a pad that sends its bytes one at a time with
// pauses a little under the shortest wait for the next byte (100 ms, the windows' readers): every
// answer is taken whole, however slowly its bytes come.
struct PacedCell {
  const ExportCase* exportCase;
  int baud;
  int byteGapMs;
};

constexpr int kJustUnderTheByteWaitMs = 70;

void PrintTo(const PacedCell& cell, std::ostream* out) {
  *out << cell.exportCase->name << " at " << cell.baud << " bit/s, bytes " << cell.byteGapMs
       << " ms apart";
}

std::vector<PacedCell> allPacedCells() {
  std::vector<PacedCell> cells;
  for (const ExportCase& e : exportCases()) {
    for (const int baud : {9600, 19200, 38400}) {
      for (const int gapMs : {0, kJustUnderTheByteWaitMs}) cells.push_back({&e, baud, gapMs});
    }
  }
  return cells;
}

std::string pacedCellName(const ::testing::TestParamInfo<PacedCell>& info) {
  return std::string(info.param.exportCase->name) + "_" + std::to_string(info.param.baud) + "_gap" +
         std::to_string(info.param.byteGapMs);
}

class PacedMatrix : public ::testing::TestWithParam<PacedCell> {
 protected:
  PacedMatrix() : bmp(prepareCellFolder(settings)) {}

  TempSettings settings;
  ScriptedOperator op;
  std::string bmp;
};

TEST_P(PacedMatrix, EveryAnswerIsTakenWhole) {
  const PacedCell& cell = GetParam();
  const ExportCase& e = *cell.exportCase;
  FaultyPad pad(e.exchange, LineFault::None, FaultTrigger::Manual,
                LinePace{cell.baud, cell.byteGapMs});
  settings.setPort(kPort, pad.devicePath());
  // The operator leaves the windows to the pad: only a lost answer keeps one open this long.
  const Operator pc(op, nullptr, 90000, false);
  Outputs outputs;
  const auto started = Clock::now();
  const int result = e.call(outputs, bmp.c_str(), cell.baud);
  std::printf("%s at %d bit/s, gap %d ms: result %d, %lld ms\n", e.name, cell.baud, cell.byteGapMs,
              result, Operator::msBetween(started, Clock::now()));
  EXPECT_EQ(result, e.success);
  EXPECT_EQ(op.openTemplate(), 0) << "a window is left open";
}

INSTANTIATE_TEST_SUITE_P(EveryExportPaceAndByteGap, PacedMatrix,
                         ::testing::ValuesIn(allPacedCells()), pacedCellName);

}  // namespace
}  // namespace orveka::test
