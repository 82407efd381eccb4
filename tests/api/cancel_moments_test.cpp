// One orveka_cancel, made once, at any moment of a call: before the port opens, between its
// phases, in its window, in the sign data wait, after it returned. A cancel that orveka_cancel
// answers with 1 ends the call as ORVEKA_CANCELLED soon after; one answered with 0 leaves the call
// to its normal end (no call ran, or the call was past its point of no return).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"
#include "ui/headless_backend.h"

namespace orveka::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kPort = 5;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The output areas of every call, large enough for each.
struct Outputs {
  char text[2048] = {};
  char extra[8] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
};

// One kind of export, against a pad whose customer never acts: a call with a window waits in it
// until it is cancelled.
struct ExportKind {
  const char* name;
  std::function<int(Outputs&, const std::string& folder)> call;
  // Its normal end when no cancel takes: only calls without a window have one.
  std::optional<int> normalEnd;
};

const std::vector<ExportKind>& exportKinds() {
  static const std::vector<ExportKind> kinds = {
      {"sign_call",
       [](Outputs& o, const std::string& folder) {
         return sign_call(kPort, 38400, "5000", o.text, o.signData, o.trailer,
                          (folder + "/sign.bmp").c_str());
       },
       std::nullopt},
      {"keypad_call",
       [](Outputs& o, const std::string&) { return keypad_call(kPort, 38400, o.text); },
       std::nullopt},
      {"keypadpin_call",
       [](Outputs& o, const std::string&) { return keypadpin_call(kPort, 38400, o.text); },
       std::nullopt},
      {"pin_call",
       [](Outputs& o, const std::string&) { return pin_call("5000", kPort, 38400, o.text); },
       std::nullopt},
      {"rf_call",
       [](Outputs& o, const std::string&) {
         return rf_call(kPort, 38400, "5000", o.extra, o.text);
       },
       std::nullopt},
      {"CashIC",
       [](Outputs& o, const std::string&) {
         return CashIC(kPort, 38400, "111", "222", "333", "", "", "", "", "", "", "", "00", o.text);
       },
       std::nullopt},
      {"EbTransApp",
       [](Outputs& o, const std::string&) {
         return EbTransApp(kPort, 38400, "F3x", "0123456789ABCDEFGHIJ", "1", "5000", "TENBYTES10",
                           "FOURTEENBYTES!", o.text);
       },
       std::nullopt},
      // No window: the pad takes the picture, and the call is over.
      {"qrcode_call",
       [](Outputs&, const std::string& folder) {
         return qrcode_call(kPort, 38400, "QR", (folder + "/qr.bmp").c_str());
       },
       ORVEKA_OK},
      // No window, money may move: once its request is on the pad it runs to its end.
      {"EbTermInstal",
       [](Outputs& o, const std::string&) { return EbTermInstal(kPort, 38400, "1", o.text); },
       ORVEKA_OK},
  };
  return kinds;
}

class CancelAtAnyMoment : public ::testing::Test {
 protected:
  CancelAtAnyMoment() {
    storeTestSignKeys(settings);
    settings.set("Pin-Key", "0123456789ABCDEF");
    settings.setModel("PDX-5000");
    settings.setPort(kPort, pad.devicePath());
    std::ofstream(settings.root() + "/qr.bmp", std::ios::binary) << std::string(1086, '\x55');
    ui::installBackend(&ui::headlessBackend());
  }
  ~CancelAtAnyMoment() override { orveka_set_event_handler(nullptr, nullptr); }

  // A call made on another thread; its result, when it returned, and its error line.
  struct Ended {
    int result;
    Clock::time_point at;
    std::string line;
  };
  std::future<Ended> start(const ExportKind& kind) {
    return std::async(std::launch::async, [this, &kind] {
      Outputs outputs;
      const int result = kind.call(outputs, settings.root());
      const auto at = Clock::now();
      char line[256] = {};
      orveka_last_error(line, sizeof line);
      return Ended{result, at, line};
    });
  }

  TempSettings settings;
  sim::PadSimulator pad;
};

// The call's own events mark its moments: the handler cancels once, when the event it waits for
// comes. Events go to the handler on a thread of the library's, while the call goes on.
struct EventCancel {
  int kind = 0;
  std::atomic<int> answered{-1};

  static void ORVEKA_CALL handle(const OrvekaEvent* event, void* context) {
    auto* self = static_cast<EventCancel*>(context);
    if (event->kind == self->kind && self->answered.load() == -1) {
      self->answered.store(orveka_cancel());
    }
  }
};

TEST_F(CancelAtAnyMoment, OneCancelAtEachPhaseEndsTheCall) {
  struct Moment {
    const char* name;
    int event;
    std::uint8_t neverSent;  // a request that must not reach the pad; 0: none
  };
  const Moment moments[] = {
      {"as the call begins, before the port opens", ORVEKA_EVENT_CALL_STARTED, 0},
      {"between the device check and the request", ORVEKA_EVENT_PAD_READY, 0},
      {"between the request and the window", ORVEKA_EVENT_REQUEST_TAKEN, 0},
      {"in the window", ORVEKA_EVENT_WINDOW_OPENED, 0},
  };
  const ExportKind& keypad = exportKinds()[1];
  const ExportKind& sign = exportKinds()[0];
  for (const ExportKind* kind : {&keypad, &sign}) {
    for (const Moment& moment : moments) {
      SCOPED_TRACE(std::string(kind->name) + ": " + moment.name);
      pad.clearRecords();
      EventCancel cancel;
      cancel.kind = moment.event;
      ASSERT_EQ(orveka_set_event_handler(&EventCancel::handle, &cancel), 0);
      auto call = start(*kind);
      ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
      EXPECT_EQ(cancel.answered.load(), 1);
      const Ended ended = call.get();
      EXPECT_EQ(ended.result, ORVEKA_CANCELLED);
      EXPECT_NE(ended.line.find("cancelled on the PC"), std::string::npos) << ended.line;
      orveka_set_event_handler(nullptr, nullptr);
    }
  }
}

TEST_F(CancelAtAnyMoment, ACancelBeforeTheWaitForTheSignDataEndsThatWait) {
  pad.on(0xA2).silent();
  pad.customer().signs(*sim::Signature::builtIn("zigzag"), 100);
  auto call = start(exportKinds()[0]);
  ASSERT_TRUE(pad.waitForFrame(0xA2).has_value());
  const auto cancelled = Clock::now();
  EXPECT_EQ(orveka_cancel(), 1);
  ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  const Ended ended = call.get();
  EXPECT_EQ(ended.result, ORVEKA_CANCELLED);
  EXPECT_LT(msBetween(cancelled, ended.at), 1000);
}

TEST_F(CancelAtAnyMoment, ACancelWithNoCallRunningDoesNothingToTheNextCall) {
  EXPECT_EQ(orveka_cancel(), 0);
  Outputs outputs;
  EXPECT_EQ(exportKinds()[7].call(outputs, settings.root()), ORVEKA_OK);  // qrcode_call
  EXPECT_EQ(orveka_cancel(), 0);                                          // after the return
  EXPECT_EQ(exportKinds()[8].call(outputs, settings.root()), ORVEKA_OK);  // EbTermInstal
}

TEST_F(CancelAtAnyMoment, AWindowlessEmoneyExchangeRefusesACancelOnceItsRequestIsOnThePad) {
  pad.on(0xE1).answerAfter(300);
  auto call = start(exportKinds()[8]);
  ASSERT_TRUE(pad.waitForFrame(0xE1).has_value());
  EXPECT_EQ(orveka_cancel(), 0);
  // Refused, and not remembered for a later step of the call.
  EXPECT_EQ(call.get().result, ORVEKA_OK);
}

// A cancel at every millisecond of a call's first 300: each kind of export, one process each.
class CancelSweep : public CancelAtAnyMoment, public ::testing::WithParamInterface<std::size_t> {
 protected:
  // When the call under way sent its first event.
  struct CallBegun {
    std::mutex mutex;
    std::condition_variable changed;
    bool seen = false;
    Clock::time_point at;

    void reset() {
      const std::lock_guard lock(mutex);
      seen = false;
    }
    bool wait() {
      std::unique_lock lock(mutex);
      return changed.wait_for(lock, std::chrono::seconds(5), [this] { return seen; });
    }
    static void ORVEKA_CALL handle(const OrvekaEvent* event, void* context) {
      if (event->kind != ORVEKA_EVENT_CALL_STARTED) return;
      auto* self = static_cast<CallBegun*>(context);
      const std::lock_guard lock(self->mutex);
      self->at = Clock::now();
      self->seen = true;
      self->changed.notify_all();
    }
  };
  CallBegun begun;
};

// Each kind's 300 moments in three parts, which run side by side.
constexpr std::size_t kParts = 3;
constexpr int kMomentsAPart = 100;

TEST_P(CancelSweep, EveryMillisecondOfTheFirst300EndsTheCallOrLeavesItsNormalEnd) {
  const ExportKind& kind = exportKinds()[GetParam() / kParts];
  const int first = static_cast<int>(GetParam() % kParts) * kMomentsAPart;
  // Generous for a loaded machine; the figures printed below are what the note reports.
  constexpr double kBoundMs = 1500;
  std::vector<double> returnMs;
  int refused = 0;
  ASSERT_EQ(orveka_set_event_handler(&CallBegun::handle, &begun), 0);
  for (int at = first; at < first + kMomentsAPart; ++at) {
    SCOPED_TRACE(at);
    begun.reset();
    auto call = start(kind);
    // The moments count from the call's first event: a cancel made before the call began would
    // be no cancel of it.
    ASSERT_TRUE(begun.wait());
    std::this_thread::sleep_until(begun.at + std::chrono::milliseconds(at));
    const auto cancelled = Clock::now();
    const int answered = orveka_cancel();
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << kind.name << ": cancel at " << at << " ms answered " << answered;
    const Ended ended = call.get();
    if (answered == 1) {
      EXPECT_EQ(ended.result, ORVEKA_CANCELLED) << kind.name << " at " << at << " ms";
      const double took = msBetween(cancelled, ended.at);
      EXPECT_LT(took, kBoundMs) << kind.name << " at " << at << " ms";
      returnMs.push_back(took);
    } else {
      // No call ran yet, or it was past its point of no return: its normal end.
      ++refused;
      ASSERT_TRUE(kind.normalEnd.has_value())
          << kind.name << ": a cancel at " << at << " ms was refused";
      EXPECT_EQ(ended.result, *kind.normalEnd);
    }
  }
  std::sort(returnMs.begin(), returnMs.end());
  const auto at = [&](double share) {
    return returnMs.empty() ? 0.0
                            : returnMs[static_cast<std::size_t>(
                                  share * static_cast<double>(returnMs.size() - 1))];
  };
  std::printf(
      "%-14s %3d-%3d ms: cancelled %3zu, refused %3d; cancel -> return ms: median %.1f, "
      "p95 %.1f, max %.1f\n",
      kind.name, first, first + kMomentsAPart - 1, returnMs.size(), refused, at(0.5), at(0.95),
      at(1.0));
}

std::string kindName(const ::testing::TestParamInfo<std::size_t>& info) {
  return std::string(exportKinds()[info.param / kParts].name) + "_from" +
         std::to_string(info.param % kParts * kMomentsAPart) + "ms";
}

INSTANTIATE_TEST_SUITE_P(EachKindOfExport, CancelSweep,
                         ::testing::Range<std::size_t>(0, exportKinds().size() * kParts), kindName);

}  // namespace
}  // namespace orveka::test
