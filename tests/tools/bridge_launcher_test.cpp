// The Windows launcher's portable rules: when it starts the bridge again, and what of its own
// command line it hands to signpad serve (the launcher itself runs under Wine:
// tests/win32/autostart_under_wine.py).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bridge_launcher/command_line_tail.h"
#include "bridge_launcher/restart_backoff.h"

namespace orveka {
namespace {

using launcher::RestartBackoff;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(BridgeRestart, FailuresWaitLongerEachTimeUpToAMinute) {
  RestartBackoff backoff;
  std::vector<long long> waits;
  waits.reserve(9);
  for (int i = 0; i < 9; ++i) waits.push_back(backoff.afterExit(false, 1, seconds(2))->count());
  EXPECT_EQ(waits,
            (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
}

TEST(BridgeRestart, ASoundRunStartsTheSequenceAnew) {
  RestartBackoff backoff;
  for (int i = 0; i < 5; ++i) backoff.afterExit(false, 3221225477u, seconds(1));
  EXPECT_EQ(backoff.afterExit(false, 1, minutes(5) - milliseconds(1)), milliseconds(32000));
  EXPECT_EQ(backoff.afterExit(false, 1, minutes(5)), milliseconds(1000));
  EXPECT_EQ(backoff.afterExit(false, 1, seconds(1)), milliseconds(2000));
}

TEST(BridgeRestart, OnlyAStopAskedForAndMadeCleanlyIsNotRestarted) {
  RestartBackoff backoff;
  EXPECT_FALSE(backoff.afterExit(true, 0, milliseconds(10)).has_value());
  EXPECT_FALSE(backoff.afterExit(true, 0, minutes(60)).has_value());
  // Killed with status 0 (as Wine's taskkill /f does), or failing while it stopped.
  EXPECT_EQ(backoff.afterExit(false, 0, seconds(1)), milliseconds(1000));
  EXPECT_EQ(backoff.afterExit(true, 1, seconds(1)), milliseconds(2000));
}

TEST(LauncherCommandLine, TheArgumentsAfterTheProgramAsWritten) {
  const struct {
    std::wstring line, tail;
  } cases[] = {
      {L"\"C:\\Program Files\\OrvekaSignPad\\signpad-bridge.exe\"", L""},
      {L"\"C:\\Program Files\\OrvekaSignPad\\signpad-bridge.exe\" --origin \"https://a b\"",
       L"--origin \"https://a b\""},
      {L"signpad-bridge.exe  \t--stop", L"--stop"},
      {L"C:\\x\\signpad-bridge.exe", L""},
      {L"\"C:\\unclosed quote --stop", L""},
      {L"\"a\"--port 5", L"--port 5"},
      {L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(launcher::commandLineTail(c.line), c.tail)
        << std::string(c.line.begin(), c.line.end());
  }
}

}  // namespace
}  // namespace orveka
