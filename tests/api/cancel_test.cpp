// orveka_cancel from another thread: it ends every wait of a call that may be given up (-5), and
// leaves a window-less e-money exchange alone once its request is on the pad. From a signal
// handler on the calling thread it does the same and never deadlocks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/scripted_operator.h"
#include "support/sign_keys.h"
#include "ui/headless_backend.h"

namespace orveka::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kPort = 5;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class CancelFromAnotherThread : public ::testing::Test {
 protected:
  CancelFromAnotherThread() {
    settings.setModel("PDX-5020");  // the device check and the sign data wait pause first
    storeTestSignKeys(settings);
    settings.set("Pin-Key", "0123456789ABCDEF");
  }

  struct Case {
    const char* name;
    std::uint8_t waitFor;  // orveka_cancel right after the pad received this frame
    int cancelAfterMs;
    std::function<void(sim::PadSimulator&)> script;
    std::function<int()> call;
    std::uint8_t neverSent;  // a request the cancelled call must not send; 0: none
    int windows = 0;         // windows shown before the wait that is cancelled
  };

  void runCase(const Case& c) {
    SCOPED_TRACE(c.name);
    sim::PadSimulator pad;
    settings.setPort(kPort, pad.devicePath());
    if (c.script) c.script(pad);
    const int windowsBefore = op.windowsShown();
    auto call = std::async(std::launch::async, [&] {
      const int result = c.call();
      char reason[256] = {};
      orveka_last_error(reason, sizeof reason);
      return std::make_pair(result, std::string(reason));
    });
    const auto frame = pad.waitForFrame(c.waitFor);
    ASSERT_TRUE(frame.has_value());
    std::this_thread::sleep_until(frame->at + std::chrono::milliseconds(c.cancelAfterMs));
    const auto cancelled = Clock::now();
    EXPECT_EQ(orveka_cancel(), 1);
    ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Far less than the wait it cut short (bench/cancel_bench.cpp measures it).
    EXPECT_LT(msSince(cancelled), 300);
    const auto [result, reason] = call.get();
    EXPECT_EQ(result, ORVEKA_CANCELLED);
    EXPECT_NE(reason.find("cancelled on the PC"), std::string::npos) << reason;
    EXPECT_EQ(op.windowsShown(), windowsBefore + c.windows);
    if (c.neverSent != 0) {
      EXPECT_EQ(pad.receivedCount(c.neverSent), 0u);
    }
    EXPECT_EQ(orveka_cancel(), 0);  // nothing left to cancel
  }

  TempSettings settings;
  ScriptedOperator op;
  char out[2048] = {};
  char extra[8] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  std::string bmp = settings.root() + "/sign.bmp";
};

TEST_F(CancelFromAnotherThread, EndsEveryWaitThatMayBeGivenUp) {
  const auto sign = [&] {
    return sign_call(kPort, 38400, "5000", out, signData, trailer, bmp.c_str());
  };
  const Case cases[] = {
      {"device check, in its pause", 0xA0, 50, nullptr,
       [&] { return keypad_call(kPort, 38400, out); }, 0xA3},
      {"device check, waiting for the reply", 0xA0, 400,
       [](sim::PadSimulator& p) { p.on(0xA0).silent(); },
       [&] { return keypad_call(kPort, 38400, out); }, 0xA3},
      {"device check of an e-money request", 0xA0, 400,
       [](sim::PadSimulator& p) { p.on(0xA0).silent(); },
       [&] { return EbTermInstal(kPort, 38400, "1", out); }, 0xE1},
      {"sign start", 0xA1, 10, nullptr, sign, 0xA2},
      {"sign data", 0xA2, 100,
       [](sim::PadSimulator& p) {
         p.on(0xA2).silent();
         p.customer().signs(*sim::Signature::builtIn("zigzag"), 100);
       },
       sign, 0, 1},
      {"customer number request", 0xA3, 10, nullptr, [&] { return keypad_call(kPort, 38400, out); },
       0},
      {"PIN request", 0xA4, 10, nullptr, [&] { return pin_call("5000", kPort, 38400, out); }, 0},
      {"card read request", 0xC1, 10, nullptr,
       [&] { return rf_call(kPort, 38400, "5000", extra, out); }, 0},
      {"e-money card payment request", 0xE5, 10, nullptr,
       [&] {
         return EbTransApp(kPort, 38400, "F3x", "0123456789ABCDEFGHIJ", "1", "5000", "TENBYTES10",
                           "FOURTEENBYTES!", out);
       },
       0},
  };
  for (const Case& c : cases) runCase(c);
}

TEST_F(CancelFromAnotherThread, LeavesAWindowlessEmoneyExchangeWhoseRequestIsOnThePad) {
  sim::PadSimulator pad;
  settings.setPort(kPort, pad.devicePath());
  pad.on(0xE1).answerAfter(600);
  char answer[400] = {};
  auto call =
      std::async(std::launch::async, [&] { return EbTermInstal(kPort, 38400, "1", answer); });
  ASSERT_TRUE(pad.waitForFrame(0xE1).has_value());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(orveka_cancel(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(call.get(), ORVEKA_OK);  // the pad's answer was taken
}

// A POS program that cancels on SIGINT or SIGTERM: the handler runs on the calling thread, at any
// point of the call, while the interrupted code may hold any of the library's locks.
class CancelFromASignalHandler : public ::testing::Test {
 protected:
  struct Case {
    const char* name;
    const char* model;
    std::function<void(sim::PadSimulator&)> script;
    int rounds;
    int firstTickMaxUs;  // the first signal comes at a random time up to this
  };

  static void cancelOnSignal(int) { orveka_cancel(); }

  // The rounds run in a child process, so that a deadlock fails the test within the bound instead
  // of hanging it. The child exits 0 when every round ended with ORVEKA_CANCELLED.
  static void runInChild(const Case& c) {
    SCOPED_TRACE(c.name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(childRounds(c));
    int status = 0;
    const auto bound = Clock::now() + std::chrono::seconds(60);
    while (::waitpid(child, &status, WNOHANG) == 0) {
      if (Clock::now() > bound) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the call hung under a cancelling signal handler";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }

  static int childRounds(const Case& c) {
    TempSettings settings;
    settings.setModel(c.model);
    ui::installBackend(&ui::headlessBackend());  // a window stays open until cancelled
    // Only the calling thread takes the signal: the pad's threads start with it blocked.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
    sim::PadSimulator pad;
    settings.setPort(kPort, pad.devicePath());
    if (c.script) c.script(pad);
    struct sigaction action {};
    action.sa_handler = cancelOnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    std::mt19937 random(20260514);
    std::uniform_int_distribution<int> firstUs(100, c.firstTickMaxUs);
    std::uniform_int_distribution<int> everyUs(20, 400);
    char out[64] = {};
    const auto started = Clock::now();
    for (int round = 0; round < c.rounds; ++round) {
      itimerval timer{};
      timer.it_value.tv_usec = firstUs(random);
      timer.it_interval.tv_usec = everyUs(random);
      setitimer(ITIMER_REAL, &timer, nullptr);
      const int result = keypad_call(kPort, 38400, out);
      const itimerval off{};
      setitimer(ITIMER_REAL, &off, nullptr);
      if (result != ORVEKA_CANCELLED) {
        std::fprintf(stderr, "round %d: %d instead of ORVEKA_CANCELLED\n", round, result);
        return 1;
      }
    }
    std::fprintf(stderr, "%s: %d rounds in %lld ms\n", c.name, c.rounds, msSince(started));
    return 0;
  }
};

TEST_F(CancelFromASignalHandler, EndsTheCallEveryRoundAndNeverDeadlocks) {
  const Case cases[] = {
      // Anywhere in the call: its device checks, the request, the window.
      {"keypad_call", "PDX-5000", nullptr, 3000, 10000},
      // The device check's pause before the pad's reply (the pad never replies).
      {"a device check's pause", "PDX-5020",
       [](sim::PadSimulator& p) { p.on(0xA0).silent().always(); }, 100, 150000},
  };
  for (const Case& c : cases) runInChild(c);
}

}  // namespace
}  // namespace orveka::test
