// What every call subcommand does around its call: Ctrl-C and the other signals, no file left
// behind, the "waiting for ..." line, and --events.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "tools/signpad_fixture.h"

namespace orveka::test {
namespace {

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

// The tool makes no file of its own for a call: nothing is left in $TMPDIR however the call
// ends, SIGKILL included, and the signals end it as before.
TEST_F(SignpadAgainstPad, LeavesNoFileWhenASignalEndsTheCall) {
  const std::string temp = settings_.root() + "/tmp";
  ::mkdir(temp.c_str(), 0700);
  ::setenv("TMPDIR", temp.c_str(), 1);
  for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(signal);
    pad_.clearRecords();
    bool emptyWhileWaiting = false;
    ProcessOptions options = inFolder();
    options.whileRunning = [&](int pid) {
      if (pad_.waitForFrame(0xA3, 1, std::chrono::milliseconds(10000))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
  const std::string waiting = "waiting for the customer number on COM";
  struct Case {
    const char* name;
    std::function<void()> pad;
    const char* port;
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
  writeFile(userTrace, "    0.100 the pad took the request\n");
  ::setenv("ORVEKA_TRACE", userTrace.c_str(), 1);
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
  EXPECT_TRUE(contains(trace, "result 0")) << trace;
  EXPECT_FALSE(contains(taken.out + taken.err, "PC>PAD"));
  EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// --events: every event of the call as a JSON line on stderr, CALL_STARTED first and
// CALL_ENDED with the result last, the pen's points in between; an entry's digits never.
TEST_F(SignpadAgainstPad, EventsAreJsonLinesOnStderr) {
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
  feed.input = sign.err;
  const ProcessResult signEvents = runProcess("/usr/bin/python3", {"-c", check, "sign_call"}, feed);
  ASSERT_EQ(signEvents.exitCode, 0) << signEvents.err << sign.err;
  EXPECT_EQ(signEvents.out.rfind("CALL_STARTED PAD_READY REQUEST_TAKEN WINDOW_OPENED", 0), 0u)
      << signEvents.out;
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
  EXPECT_TRUE(contains(keypadEvents.out, " 0 0")) << keypadEvents.out;
  EXPECT_FALSE(contains(keypad.err, "908172"));
  EXPECT_FALSE(contains(keypad.err, "9\",") || contains(keypad.err, "\"8"));
}

}  // namespace
}  // namespace orveka::test
