#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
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
#include "settings/registry_settings_win32.h"
#include "settings/setting_names.h"
#include "wine_pads.h"

// One orveka_cancel at every millisecond of the first 300 of a call, through the DLL, with the
// real windows and a COM port: a cancel answered 1 ends the call as ORVEKA_CANCELLED soon after;
// one answered 0 leaves a call without a window to its normal end.
namespace orveka {
namespace {

using namespace wintest;
using Clock = std::chrono::steady_clock;

constexpr const char* kSignKey = "1F2E3D4C5B6A7988";
constexpr const char* kSignMasterKey = "A1B2C3D4E5F60718";

// When the call under way sent its first event.
struct CallBegun {
  std::mutex mutex;
  std::condition_variable changed;
  bool seen = false;
  Clock::time_point at;

  static void ORVEKA_CALL handle(const OrvekaEvent* event, void* context) {
    if (event->kind != ORVEKA_EVENT_CALL_STARTED) return;
    auto* self = static_cast<CallBegun*>(context);
    const std::lock_guard lock(self->mutex);
    self->at = Clock::now();
    self->seen = true;
    self->changed.notify_all();
  }
};

class CancelSweep : public ::testing::Test {
 public:
  template <auto F>
  decltype(F) function(const char* name) {
    const FARPROC found = GetProcAddress(module_, name);
    EXPECT_NE(found, nullptr) << name;
    return reinterpret_cast<decltype(F)>(reinterpret_cast<void (*)()>(found));
  }

 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr)
      GTEST_SKIP() << "needs the X display of run_under_wine.py";
    if (!padsPresent()) GTEST_SKIP() << "needs the pads of run_under_wine.py";
    RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
    store(setting::kSignKey, kSignKey);
    store(setting::kSignMasterKey, kSignMasterKey);
    module_ = LoadLibraryA("OrvekaSignPad.dll");
    ASSERT_NE(module_, nullptr);
    ASSERT_EQ(function<&set_signpad>("set_signpad")("PDX-5000"), ORVEKA_OK);
    char folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    folder_ = folder;
    std::ofstream(folder_ + "orveka_sweep_qr.bmp", std::ios::binary) << std::string(1086, 'U');
    ASSERT_EQ(function<&orveka_set_event_handler>("orveka_set_event_handler")(&CallBegun::handle,
                                                                              &begun_),
              0);
  }
  void TearDown() override {
    if (module_ != nullptr) {
      function<&orveka_set_event_handler>("orveka_set_event_handler")(nullptr, nullptr);
      FreeLibrary(module_);
    }
    DeleteFileA((folder_ + "orveka_sweep_qr.bmp").c_str());
    DeleteFileA((folder_ + "orveka_sweep.bmp").c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
  }

  static void store(const char* name, const std::string& text) {
    RegistrySettings registry;
    ASSERT_TRUE(
        registry.write(name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  }

  // `call` with a cancel at every millisecond of its first 300; `normalEnd` is the result of a
  // call without a window, which a refused cancel leaves as it is.
  void sweep(const char* name, const std::function<int()>& call, std::optional<int> normalEnd) {
    const auto cancel = function<&orveka_cancel>("orveka_cancel");
    std::vector<double> returnMs;
    int refused = 0;
    for (int at = 0; at < 300; ++at) {
      {
        const std::lock_guard lock(begun_.mutex);
        begun_.seen = false;
      }
      auto running = std::async(std::launch::async, [&] {
        const int result = call();
        return std::make_pair(result, Clock::now());
      });
      {
        std::unique_lock lock(begun_.mutex);
        ASSERT_TRUE(begun_.changed.wait_for(lock, std::chrono::seconds(20),
                                            [this] { return begun_.seen; }));
      }
      std::this_thread::sleep_until(begun_.at + std::chrono::milliseconds(at));
      const auto cancelled = Clock::now();
      const int answered = cancel();
      ASSERT_EQ(running.wait_for(std::chrono::seconds(30)), std::future_status::ready)
          << name << ": cancel at " << at << " ms answered " << answered;
      const auto [result, ended] = running.get();
      if (answered == 1) {
        EXPECT_EQ(result, ORVEKA_CANCELLED) << name << " at " << at << " ms";
        const double took = std::chrono::duration<double, std::milli>(ended - cancelled).count();
        // Generous for Wine on a loaded machine; the figures are printed below.
        EXPECT_LT(took, 3000) << name << " at " << at << " ms";
        returnMs.push_back(took);
      } else {
        ++refused;
        ASSERT_TRUE(normalEnd.has_value()) << name << ": a cancel at " << at << " ms was refused";
        EXPECT_EQ(result, *normalEnd) << name << " at " << at << " ms";
      }
    }
    std::sort(returnMs.begin(), returnMs.end());
    const auto share = [&](double part) {
      return returnMs.empty() ? 0.0
                              : returnMs[static_cast<std::size_t>(
                                    part * static_cast<double>(returnMs.size() - 1))];
    };
    std::printf(
        "%-12s cancelled %3zu, refused %3d; cancel -> return ms: median %.1f, p95 %.1f, "
        "max %.1f\n",
        name, returnMs.size(), refused, share(0.5), share(0.95), share(1.0));
  }

  HMODULE module_ = nullptr;
  std::string folder_;
  CallBegun begun_;
};

// The entry pad takes every request silently: a window waits until it is cancelled.
TEST_F(CancelSweep, KeypadCall) {
  char out[64] = {};
  sweep(
      "keypad_call", [&] { return function<&keypad_call>("keypad_call")(kEntryPort, 38400, out); },
      std::nullopt);
}

TEST_F(CancelSweep, SignCall) {
  char serial[16] = {};
  unsigned char signData[1536] = {};
  unsigned char trailer[64] = {};
  const std::string bmp = folder_ + "orveka_sweep.bmp";
  sweep(
      "sign_call",
      [&] {
        return function<&sign_call>("sign_call")(static_cast<int>(kEntryPort), 38400, "5000",
                                                 serial, signData, trailer, bmp.c_str());
      },
      std::nullopt);
}

TEST_F(CancelSweep, QrcodeCall) {
  const std::string picture = folder_ + "orveka_sweep_qr.bmp";
  sweep(
      "qrcode_call",
      [&] {
        return function<&qrcode_call>("qrcode_call")(kEntryPort, 38400, "QR", picture.c_str());
      },
      ORVEKA_OK);
}

}  // namespace
}  // namespace orveka
