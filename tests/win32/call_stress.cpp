// Thousands of calls through OrvekaSignPad.dll against the chaos pads of run_under_wine.py (random
// timing, objections, stray replies, line noise), with an operator who cancels at random moments,
// and a watchdog that reports every call still running past its bound, with its case.
//
// Settings (environment): ORVEKA_STRESS_CALLS (calls, default 300), ORVEKA_STRESS_SECONDS (stop
// after this long, 0: no limit), ORVEKA_STRESS_SEED (the choices), ORVEKA_STRESS_BOUND_MS (how
// long a call may run once the operator has begun to cancel, default 15000),
// ORVEKA_STRESS_GIVE_UP_MS (a call still running then ends the program, default 120000),
// ORVEKA_STRESS_RELOAD_EVERY (the DLL is freed and loaded again before about one call in this
// many, default 10; 0: never), ORVEKA_STRESS_ONLY (one export's name: only that one) and
// ORVEKA_STRESS_VERBOSE (1: each call's case before it is made).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "OrvekaSignPad.h"
#include "settings/registry_settings_win32.h"
#include "settings/setting_names.h"
#include "wine_pads.h"

namespace orveka {
namespace {

using Clock = std::chrono::steady_clock;

long long envNumber(const char* name, long long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoll(text) : fallback;
}

long long msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The chaos pads of run_under_wine.py (its CHAOS_PORTS), and two plain ones for variety.
constexpr unsigned kChaosPorts[] = {21, 22};
constexpr const char* kModels[] = {"PDX-5000", "PDX-5020", "PDX-IMG"};

// Test-only stand-ins for the pad's keys.
constexpr const char* kSignKey = "1F2E3D4C5B6A7988";
constexpr const char* kSignMasterKey = "A1B2C3D4E5F60718";
constexpr const char* kPinKey = "0123456789ABCDEF";

// What one call is, for the report.
struct CallCase {
  long long index = 0;
  const char* exportName = "";
  unsigned port = 0;
  const char* model = "";
  long long cancelFromMs = 0;  // the operator begins to press Esc then
};

// The call under way, shared by the caller, the operator and the watchdog.
class CallUnderWay {
 public:
  void begin(const CallCase& c) {
    const std::lock_guard lock(mutex_);
    case_ = c;
    started_ = Clock::now();
    startTick_ = GetTickCount64();
    running_ = true;
    reported_ = false;
    changed_.notify_all();
  }
  void end() {
    const std::lock_guard lock(mutex_);
    running_ = false;
    changed_.notify_all();
  }
  void stop() {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }

  // The operator: from the case's moment on, Esc every 250 ms until the call returns.
  void operatorLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      changed_.wait(lock, [this] { return stopping_ || running_; });
      if (stopping_) return;
      const Clock::time_point started = started_;
      const auto firstEsc = started + std::chrono::milliseconds(case_.cancelFromMs);
      changed_.wait_until(lock, firstEsc, [&] { return stopping_ || !running_; });
      while (!stopping_ && running_ && started_ == started) {
        lock.unlock();
        cancel();
        lock.lock();
        changed_.wait_for(lock, std::chrono::milliseconds(250),
                          [&] { return stopping_ || !running_; });
      }
    }
  }

  // The watchdog: a call past its bound is reported once with its case; one past the give-up
  // time ends the program, since nothing else would.
  void watchdogLoop(long long boundMs, long long giveUpMs) {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      changed_.wait_for(lock, std::chrono::milliseconds(50));
      if (!running_) continue;
      const long long ran = msBetween(started_, Clock::now());
      if (!reported_ && ran > case_.cancelFromMs + boundMs) {
        reported_ = true;
        ++overdue_;
        std::printf(
            "[stress] OVERDUE call #%lld %s port %u model %s: running %lld ms, operator "
            "cancelling since %lld ms (tick %.3f s at start)\n",
            case_.index, case_.exportName, case_.port, case_.model, ran, case_.cancelFromMs,
            static_cast<double>(startTick_) / 1000.0);
        std::fflush(stdout);
      }
      if (ran > giveUpMs) {
        std::printf("[stress] call #%lld %s still running after %lld ms: giving up\n", case_.index,
                    case_.exportName, ran);
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
      }
    }
  }

  int overdue() const {
    const std::lock_guard lock(mutex_);
    return overdue_;
  }

  std::function<void()> cancel;  // the operator's Esc

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  CallCase case_;
  Clock::time_point started_{};
  ULONGLONG startTick_ = 0;
  bool running_ = false;
  bool reported_ = false;
  bool stopping_ = false;
  int overdue_ = 0;
};

struct ExportStats {
  long long calls = 0;
  long long maxMs = 0;
  std::map<int, long long> results;
};

class WineStress : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr)
      GTEST_SKIP() << "needs the X display of run_under_wine.py";
    if (!wintest::padsPresent()) GTEST_SKIP() << "needs the pads of run_under_wine.py";
    RegistrySettings registry;
    for (const auto& [name, value] : {std::pair{setting::kSignKey, kSignKey},
                                      std::pair{setting::kSignMasterKey, kSignMasterKey},
                                      std::pair{setting::kPinKey, kPinKey}}) {
      ASSERT_TRUE(registry.write(name, {reinterpret_cast<const std::uint8_t*>(value),
                                        std::char_traits<char>::length(value)}));
    }
    module_ = LoadLibraryA("OrvekaSignPad.dll");
    ASSERT_NE(module_, nullptr);
    char folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    bmpPath_ = std::string(folder) + "orveka_stress_sign.bmp";
    qrPath_ = std::string(folder) + "orveka_stress_qr.bmp";
    const std::vector<char> picture(1086, '\x55');
    std::FILE* qr = std::fopen(qrPath_.c_str(), "wb");
    ASSERT_NE(qr, nullptr);
    std::fwrite(picture.data(), 1, picture.size(), qr);
    std::fclose(qr);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    DeleteFileA(bmpPath_.c_str());
    DeleteFileA(qrPath_.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
  }

  template <typename F>
  F find(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

  HMODULE module_ = nullptr;
  std::string bmpPath_;
  std::string qrPath_;
};

TEST_F(WineStress, EveryCallEndsWithinItsBound) {
  const long long calls = envNumber("ORVEKA_STRESS_CALLS", 300);
  const long long seconds = envNumber("ORVEKA_STRESS_SECONDS", 0);
  const long long boundMs = envNumber("ORVEKA_STRESS_BOUND_MS", 15000);
  const long long giveUpMs = envNumber("ORVEKA_STRESS_GIVE_UP_MS", 120000);
  std::mt19937 rng(static_cast<unsigned>(envNumber("ORVEKA_STRESS_SEED", 1)));

  char out[2048] = {};
  char extra[8] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  const char* bmp = bmpPath_.c_str();
  const char* qr = qrPath_.c_str();
  using Call = std::function<int(unsigned port)>;
  // Each export the pads can answer, called as a POS program would.
  const std::vector<std::pair<const char*, Call>> exports = {
      {"sign_call",
       [&](unsigned p) {
         return find<decltype(&::sign_call)>("sign_call")(static_cast<int>(p), 38400, "5000", out,
                                                          signData, trailer, bmp);
       }},
      {"keypad_call",
       [&](unsigned p) { return find<decltype(&::keypad_call)>("keypad_call")(p, 38400, out); }},
      {"keypadpin_call",
       [&](unsigned p) {
         return find<decltype(&::keypadpin_call)>("keypadpin_call")(p, 38400, out);
       }},
      {"pin_call",
       [&](unsigned p) { return find<decltype(&::pin_call)>("pin_call")("PIN", p, 38400, out); }},
      {"rf_call",
       [&](unsigned p) {
         return find<decltype(&::rf_call)>("rf_call")(p, 38400, "5000", extra, out);
       }},
      {"qrcode_call",
       [&](unsigned p) {
         return find<decltype(&::qrcode_call)>("qrcode_call")(p, 38400, "QR", qr);
       }},
      {"EbTermInstal",
       [&](unsigned p) {
         return find<decltype(&::EbTermInstal)>("EbTermInstal")(static_cast<int>(p), 38400, "1",
                                                                out);
       }},
      {"ResEbTermInstal",
       [&](unsigned p) {
         return find<decltype(&::ResEbTermInstal)>("ResEbTermInstal")(static_cast<int>(p), 38400,
                                                                      "text");
       }},
      {"EbIssuerInfoBody",
       [&](unsigned p) {
         return find<decltype(&::EbIssuerInfoBody)>("EbIssuerInfoBody")(static_cast<int>(p), 38400,
                                                                        "1", out);
       }},
      {"EbIssuerLimit",
       [&](unsigned p) {
         return find<decltype(&::EbIssuerLimit)>("EbIssuerLimit")(static_cast<int>(p), 38400, "12",
                                                                  out);
       }},
      {"ResEbIssuerCharg",
       [&](unsigned p) {
         return find<decltype(&::ResEbIssuerCharg)>("ResEbIssuerCharg")(static_cast<int>(p), 38400,
                                                                        "text");
       }},
      {"EbTransCan2",
       [&](unsigned p) {
         return find<decltype(&::EbTransCan2)>("EbTransCan2")(static_cast<int>(p), 38400, "text",
                                                              "line");
       }},
      {"ResEbTransCon",
       [&](unsigned p) {
         return find<decltype(&::ResEbTransCon)>("ResEbTransCon")(static_cast<int>(p), 38400, "00",
                                                                  "text");
       }},
      {"EbBeforeTransApp",
       [&](unsigned p) {
         return find<decltype(&::EbBeforeTransApp)>("EbBeforeTransApp")(static_cast<int>(p), 38400,
                                                                        extra, out);
       }},
      {"EbTransApp",
       [&](unsigned p) {
         return find<decltype(&::EbTransApp)>("EbTransApp")(static_cast<int>(p), 38400, "abc",
                                                            "01234567890123456789", "1", "5000",
                                                            "0123456789", "01234567890123", out);
       }},
      {"EbChargContact",
       [&](unsigned p) {
         return find<decltype(&::EbChargContact)>("EbChargContact")(
             static_cast<int>(p), 38400, "01234567890123", "5000", "0123456789", "1", out);
       }},
      {"EbTransCan",
       [&](unsigned p) {
         return find<decltype(&::EbTransCan)>("EbTransCan")(static_cast<int>(p), 38400, "text",
                                                            "5000", out);
       }},
      {"EbAmtBfCheck",
       [&](unsigned p) {
         return find<decltype(&::EbAmtBfCheck)>("EbAmtBfCheck")(static_cast<int>(p), 38400, out);
       }},
      {"CashIC",
       [&](unsigned p) {
         return find<decltype(&::CashIC)>("CashIC")(static_cast<int>(p), 38400, "111", "222", "333",
                                                    "", "", "", "", "", "", "", "00", out);
       }},
  };
  // The chaos pads mostly; now and then a pad that never answers or one that objects.
  std::vector<unsigned> ports(std::begin(kChaosPorts), std::end(kChaosPorts));
  for (int i = 0; i < 6; ++i)
    ports.insert(ports.end(), std::begin(kChaosPorts), std::end(kChaosPorts));
  ports.push_back(wintest::kSilentPort);
  ports.push_back(wintest::kAckPort);

  // ORVEKA_STRESS_ONLY=<export> narrows the run to one export (to find what a report needs).
  const char* only = std::getenv("ORVEKA_STRESS_ONLY");
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < exports.size(); ++i) {
    if (only == nullptr || *only == '\0' || std::string(only) == exports[i].first)
      chosen.push_back(i);
  }
  ASSERT_FALSE(chosen.empty()) << "no export " << only;
  const auto pick = [&](std::mt19937& r) { return chosen[r() % chosen.size()]; };
  const bool verbose = envNumber("ORVEKA_STRESS_VERBOSE", 0) != 0;

  CallUnderWay underWay;
  // A POS program may load the library for each transaction: now and then the DLL is freed and
  // loaded again between calls, under the watchdog too.
  const long long reloadEvery = envNumber("ORVEKA_STRESS_RELOAD_EVERY", 10);
  std::mutex dll;
  underWay.cancel = [&] {
    const std::lock_guard lock(dll);
    find<decltype(&::orveka_cancel)>("orveka_cancel")();
  };
  std::thread operatorThread([&] { underWay.operatorLoop(); });
  std::thread watchdog([&] { underWay.watchdogLoop(boundMs, giveUpMs); });

  std::map<std::string, ExportStats> stats;
  const auto began = Clock::now();
  long long made = 0;
  for (; made < calls; ++made) {
    if (seconds > 0 && msBetween(began, Clock::now()) > seconds * 1000) break;
    CallCase c;
    c.index = made;
    const auto& [name, call] = exports[pick(rng)];
    c.exportName = name;
    c.port = ports[rng() % ports.size()];
    c.model = kModels[rng() % std::size(kModels)];
    // Mostly a patient operator; sometimes one who presses Esc as the window opens.
    c.cancelFromMs = rng() % 10 == 0 ? static_cast<long long>(rng() % 150)
                                     : static_cast<long long>(rng() % 2500);
    if (reloadEvery > 0 && rng() % reloadEvery == 0) {
      CallCase reload;
      reload.index = made;
      reload.exportName = "FreeLibrary";
      underWay.begin(reload);
      {
        const std::lock_guard lock(dll);
        FreeLibrary(module_);
        underWay.end();
        reload.exportName = "LoadLibrary";
        underWay.begin(reload);
        module_ = LoadLibraryA("OrvekaSignPad.dll");
      }
      underWay.end();
      ASSERT_NE(module_, nullptr);
    }
    ASSERT_EQ(find<decltype(&::set_signpad)>("set_signpad")(c.model), ORVEKA_OK);
    underWay.begin(c);
    const auto started = Clock::now();
    if (verbose) {
      std::printf("[stress] #%lld %s port %u model %s\n", c.index, c.exportName, c.port, c.model);
      std::fflush(stdout);
    }
    const int result = call(c.port);
    const long long took = msBetween(started, Clock::now());
    underWay.end();
    ExportStats& s = stats[name];
    ++s.calls;
    s.maxMs = std::max(s.maxMs, took);
    ++s.results[result];
    if (made % 100 == 99) {
      std::printf("[stress] %lld calls, %lld s\n", made + 1, msBetween(began, Clock::now()) / 1000);
      std::fflush(stdout);
    }
  }
  underWay.stop();
  operatorThread.join();
  watchdog.join();

  std::printf("[stress] %lld calls in %lld s; per export: calls, longest, results\n", made,
              msBetween(began, Clock::now()) / 1000);
  for (const auto& [name, s] : stats) {
    std::string results;
    for (const auto& [code, count] : s.results) {
      char item[32];
      std::snprintf(item, sizeof item, " %dx%lld", code, count);
      results += item;
    }
    std::printf("[stress]   %-17s %5lld %7lld ms %s\n", name.c_str(), s.calls, s.maxMs,
                results.c_str());
  }
  EXPECT_EQ(underWay.overdue(), 0) << "calls past their bound; see the OVERDUE lines";
}

}  // namespace
}  // namespace orveka
