/*
 * Loads OrvekaSignPad.dll as a caller would, finds its exports by name and runs whole calls
 * against scripted pads. The fixture writes the keys to the registry, loads the DLL and chooses
 * the pad model; teardown undoes this in an order that leaves no handler behind. One test has a
 * handler fill an EventLog during sign_call and compares it with the expected steps and points.
 * The other lets a keypad window run into the wait limit and checks the result, the time and the
 * error text.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "OrvekaSignPad.h"
#include "settings/registry_settings_win32.h"
#include "settings/setting_names.h"
#include "wine_pads.h"

// The event handler and the wait limit through the DLL, with the real Win32 windows on the test
// display and the pads of run_under_wine.py: the handler is called with the DLL's calling
// convention (__stdcall on x86) from a thread of the DLL's.
namespace orveka {
namespace {

using namespace wintest;

constexpr const char* kSignKey = "1F2E3D4C5B6A7988";
constexpr const char* kSignMasterKey = "A11A8242A972E442";

// Filled by record on a thread of the DLL and read by the test, so both sides hold the mutex while
// they use it.
struct EventLog {
  std::mutex mutex;
  std::vector<int> kinds;
  std::vector<std::pair<int, int>> pens;  // (-1, -1): a pen-up
  int result = 1;
  std::string function;
};

// Folds a run of pen events, pen-ups included, into one entry of kinds, so the order of steps can
// be compared whatever the number of points. Pen, pen, pen-up, pen adds a single entry, while pens
// still receives all four. Other kinds are logged each time they come.
void ORVEKA_CALL record(const OrvekaEvent* event, void* context) {
  auto* log = static_cast<EventLog*>(context);
  const std::lock_guard lock(log->mutex);
  const int kind = event->kind == ORVEKA_EVENT_PEN_UP ? ORVEKA_EVENT_PEN : event->kind;
  if (log->kinds.empty() || kind != ORVEKA_EVENT_PEN || log->kinds.back() != kind) {
    log->kinds.push_back(kind);
  }
  if (event->kind == ORVEKA_EVENT_PEN) log->pens.emplace_back(event->x, event->y);
  if (event->kind == ORVEKA_EVENT_PEN_UP) log->pens.emplace_back(-1, -1);
  if (event->kind == ORVEKA_EVENT_CALL_ENDED) log->result = event->result;
  log->function = event->function;
}

class EventsThroughDll : public ::testing::Test {
 protected:
  // F is the function as the header declares it, so the returned pointer has the export's exact
  // signature and calling convention. F is used only for its type; the address comes from the
  // loaded DLL.
  template <auto F>
  decltype(F) function(const char* name) {
    const FARPROC found = GetProcAddress(module_, name);
    EXPECT_NE(found, nullptr) << name;
    return reinterpret_cast<decltype(F)>(reinterpret_cast<void (*)()>(found));
  }

  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr)
      GTEST_SKIP() << "needs the X display of run_under_wine.py";
    if (!padsPresent()) GTEST_SKIP() << "needs the pads of run_under_wine.py";
    RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
    RegistrySettings registry;
    // The values are stored without their terminating zero, since strlen does not count it.
    for (const auto& [name, text] : {std::pair{setting::kSignKey, kSignKey},
                                     std::pair{setting::kSignMasterKey, kSignMasterKey}}) {
      ASSERT_TRUE(
          registry.write(name, {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)}));
    }
    module_ = LoadLibraryA("OrvekaSignPad.dll");
    ASSERT_NE(module_, nullptr);
    ASSERT_EQ(function<&set_signpad>("set_signpad")("PDX-5000"), ORVEKA_OK);
    char folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    bmpPath_ = std::string(folder) + "orveka_events.bmp";
  }
  // Also runs when SetUp skipped or failed early, hence the checks for a missing module and an
  // empty path.
  void TearDown() override {
    if (module_ != nullptr) {
      // A test's EventLog is a local that is already destroyed here, so the handler that points to
      // it is cleared before anything else is called.
      function<&orveka_set_event_handler>("orveka_set_event_handler")(nullptr, nullptr);
      function<&orveka_set_wait_limit>("orveka_set_wait_limit")(0);
      FreeLibrary(module_);
    }
    if (!bmpPath_.empty()) DeleteFileA(bmpPath_.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
  }

  std::string lastError() {
    char line[256] = {};
    function<&orveka_last_error>("orveka_last_error")(line, sizeof line);
    return line;
  }

  HMODULE module_ = nullptr;
  std::string bmpPath_;
};

TEST_F(EventsThroughDll, ASignatureSendsItsStepsAndEveryPointInOrder) {
  EventLog log;
  ASSERT_EQ(function<&orveka_set_event_handler>("orveka_set_event_handler")(record, &log), 0);
  std::array<char, 16> serial{};
  std::array<unsigned char, 1536> signData{};
  std::array<unsigned char, 32> trailer{};
  // Nobody touches the window: it confirms one second after the last pen-up.
  const int length = function<&sign_call>("sign_call")(static_cast<int>(kSigning5000Port), 38400,
                                                       "5000", serial.data(), signData.data(),
                                                       trailer.data(), bmpPath_.c_str());
  EXPECT_EQ(length, static_cast<int>(kPadSignDataSize));
  // The call has returned, but the log was written on another thread, so it is still read under
  // the lock.
  const std::lock_guard lock(log.mutex);
  EXPECT_EQ(log.kinds, (std::vector<int>{ORVEKA_EVENT_CALL_STARTED, ORVEKA_EVENT_PAD_READY,
                                         ORVEKA_EVENT_REQUEST_TAKEN, ORVEKA_EVENT_WINDOW_OPENED,
                                         ORVEKA_EVENT_PEN, ORVEKA_EVENT_WINDOW_CLOSED,
                                         ORVEKA_EVENT_CALL_ENDED}));
  // The strokes of the script's SIGNATURE table, each ended by its pen-up.
  EXPECT_EQ(log.pens, (std::vector<std::pair<int, int>>{
                          {10, 10}, {40, 20}, {60, 12}, {-1, -1}, {80, 40}, {100, 52}, {-1, -1}}));
  // The closing event must carry the same value that the caller gets back.
  EXPECT_EQ(log.result, length);
  EXPECT_EQ(log.function, "sign_call");
}

TEST_F(EventsThroughDll, TheWaitLimitEndsAWindowNobodyAnswers) {
  const auto setLimit = function<&orveka_set_wait_limit>("orveka_set_wait_limit");
  // The setter returns the limit it replaces: 0 at first, then 1000 when the limit is cleared at
  // the end.
  EXPECT_EQ(setLimit(1000), 0);
  char number[40] = {};
  const DWORD started = GetTickCount();
  // The entry pad takes the request and never answers: only the bound ends the window.
  EXPECT_EQ(function<&keypad_call>("keypad_call")(kEntryPort, 38400, number), ORVEKA_CANCELLED);
  // Unsigned subtraction gives the right span even if the tick count wraps during the call. The
  // bound is ten times the limit, which leaves room for opening the port and the window.
  EXPECT_LT(GetTickCount() - started, 10000u);
  EXPECT_EQ(lastError(), "the customer did not act within 1 s");
  EXPECT_EQ(setLimit(0), 1000);
}

}  // namespace
}  // namespace orveka
