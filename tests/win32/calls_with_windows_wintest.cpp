#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "modal_run.h"
#include "pad_log.h"
#include "settings/registry_settings_win32.h"
#include "settings/setting_names.h"
#include "wine_pads.h"

// The exports that show a window, called through the DLL as a POS program calls them, with the
// real Win32 windows on the test display and the pads of run_under_wine.py behind the COM ports:
// what each call returns, and the order of the frames the pad saw.
namespace orveka {
namespace {

using namespace wintest;
using namespace std::chrono_literals;

// Test-only stand-ins for the pad's keys (16 upper-case hex digits).
constexpr const char* kSignKey = "1F2E3D4C5B6A7988";
constexpr const char* kSignMasterKey = "A1B2C3D4E5F60718";
constexpr const char* kPinKey = "0F1E2D3C4B5A6978";

constexpr int kDeviceCheck = 0xA0;
constexpr int kAck = 0x06;
constexpr int kEndCode = 0x04;
constexpr int kSignDataRequest = 0xA2;

class CallsWithWindows : public ::testing::Test {
 public:
  // The export `name`, typed as the header declares `F` (calling convention included).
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
    if (!padsPresent() || !PadLog(kWaitingPad).present())
      GTEST_SKIP() << "needs the pads of run_under_wine.py";
    RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
    store(setting::kSignKey, kSignKey);
    store(setting::kSignMasterKey, kSignMasterKey);
    store(setting::kPinKey, kPinKey);
    module_ = LoadLibraryA("OrvekaSignPad.dll");
    ASSERT_NE(module_, nullptr);
    cancel_ = function<&orveka_cancel>("orveka_cancel");
    char folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    bmpPath_ = std::string(folder) + "orveka_window_call.bmp";
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    if (!bmpPath_.empty()) DeleteFileA(bmpPath_.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
  }

  void useModel(const char* model) {
    ASSERT_EQ(function<&set_signpad>("set_signpad")(model), ORVEKA_OK);
  }

  static void store(const char* name, const std::string& text) {
    RegistrySettings registry;
    ASSERT_TRUE(
        registry.write(name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  }

  // The frames `pad` received after `mark`, once `count` of them are there (the script logs a
  // frame a moment after the library has read the answer to it).
  static std::vector<int> framesSeen(const PadLog& pad, std::size_t mark, std::size_t count) {
    waitUntil([&] { return pad.receivedCodes(mark).size() >= count; }, 5000);
    return pad.receivedCodes(mark);
  }

  HMODULE module_ = nullptr;
  decltype(&orveka_cancel) cancel_ = nullptr;
  std::string bmpPath_;
};

// ---- keypad, PIN, password, card, payment and account windows ----

// One export with a window, with its output area, what the pad sees of it and what its
// answer leaves there.
struct WindowCall {
  const char* name;
  int request;  // the request's command code
  int answer;   // the pad's answer code
  int closing;  // the frame after a pad answer: the device check, the payment's ACK, or none (-1)
  std::function<int(CallsWithWindows&, unsigned port, std::vector<char>& out)> call;
  std::function<void(const std::vector<char>& out)> checkAnswer;
  bool checksFirst = true;  // a device check precedes the request (not for CashIC)
};

std::vector<WindowCall> windowCalls() {
  return {
      {"keypad_call", 0xA3, 0xB3, kDeviceCheck,
       [](CallsWithWindows& t, unsigned port, std::vector<char>& out) {
         return t.function<&keypad_call>("keypad_call")(port, 38400, out.data());
       },
       [](const std::vector<char>& out) { EXPECT_STREQ(out.data(), "12345"); }},
      {"rf_call", 0xC1, 0xD1, kDeviceCheck,
       [](CallsWithWindows& t, unsigned port, std::vector<char>& out) {
         return t.function<&rf_call>("rf_call")(port, 38400, "1000", out.data(), out.data() + 1);
       },
       [](const std::vector<char>& out) {
         EXPECT_EQ(out[0], kCardExtra);
         EXPECT_STREQ(out.data() + 1, kCardData);
       }},
      {"EbTransApp", 0xE5, 0xF5, kAck,
       [](CallsWithWindows& t, unsigned port, std::vector<char>& out) {
         return t.function<&EbTransApp>("EbTransApp")(static_cast<int>(port), 38400, "001",
                                                      "12345678901234567890", "1", "5000",
                                                      "0000000001", "20261223120000", out.data());
       },
       [](const std::vector<char>& out) {
         for (std::size_t i = 0; i < kPaymentAnswerSize; ++i) {
           ASSERT_EQ(out[i], static_cast<char>('0' + i % 10)) << "answer byte " << i;
         }
         EXPECT_EQ(out[kPaymentAnswerSize], 'x');  // nothing past the answer's 345 bytes
       }},
      {"pin_call", 0xA4, 0xB4, kDeviceCheck,
       [](CallsWithWindows& t, unsigned port, std::vector<char>& out) {
         return t.function<&pin_call>("pin_call")("PIN", port, 38400, out.data());
       },
       [](const std::vector<char>& out) { EXPECT_EQ(std::string(out.data(), 16), kPinField); }},
      {"keypadpin_call", 0xA3, 0xB3, kDeviceCheck,
       [](CallsWithWindows& t, unsigned port, std::vector<char>& out) {
         return t.function<&keypadpin_call>("keypadpin_call")(port, 38400, out.data());
       },
       [](const std::vector<char>& out) { EXPECT_STREQ(out.data(), "12345"); }},
      {"CashIC", 0xC3, 0xD3, -1,
       [](CallsWithWindows& t, unsigned port, std::vector<char>& out) {
         return t.function<&CashIC>("CashIC")(static_cast<int>(port), 38400, "1001", "1002", "1003",
                                              "1004", "1005", "1006", "1007", "1008", "1009",
                                              "1010", "00", out.data());
       },
       [](const std::vector<char>& out) { EXPECT_EQ(std::string(out.data(), 16), kAccount); },
       false},
  };
}

TEST_F(CallsWithWindows, ThePadsAnswerClosesTheWindowAndIsReturned) {
  const PadLog pad(kCustomerPad);
  for (const WindowCall& c : windowCalls()) {
    SCOPED_TRACE(c.name);
    useModel("PDX-5020");
    std::vector<char> out(400, 'x');
    const std::size_t mark = pad.size();
    ModalRun run([&] { return c.call(*this, kCustomerPort, out); }, cancel_);
    HWND window = run.window();
    ASSERT_NE(window, nullptr);
    // Nobody touches the window: the pad's answer, 1.5 s after the request, ends it.
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.result(), ORVEKA_OK);
    EXPECT_FALSE(IsWindow(window));
    c.checkAnswer(out);
    std::vector<int> frames{c.request};
    if (c.checksFirst) frames.insert(frames.begin(), kDeviceCheck);
    if (c.closing >= 0) frames.push_back(c.closing);
    EXPECT_EQ(framesSeen(pad, mark, frames.size()), frames);
    // The pad answered after the request; the closing frame, where there is one, came after it.
    const std::vector<PadEvent> events = pad.since(mark);
    const int answer =
        lastIndex(events, [&](const PadEvent& e) { return !e.received && e.code == c.answer; });
    const int request =
        lastIndex(events, [&](const PadEvent& e) { return e.received && e.code == c.request; });
    const int lastReceived = lastIndex(events, [](const PadEvent& e) { return e.received; });
    ASSERT_GE(answer, 0);
    EXPECT_LT(request, answer);
    EXPECT_EQ(answer < lastReceived, c.closing >= 0);
  }
}

// The operator's ways of cancelling a window: the Esc key on the focused control, and the
// window's cancel button.
struct OperatorCancel {
  const char* name;
  void (*act)(HWND window);
};
const OperatorCancel kCancels[] = {
    {"Esc", [](HWND window) { pressEsc(window); }},
    {"the cancel button",
     [](HWND window) { SendMessageW(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0); }},
};

TEST_F(CallsWithWindows, EscOrTheCancelButtonEndsTheCallWithCancelledAndADeviceCheck) {
  const PadLog pad(kWaitingPad);
  for (const WindowCall& c : windowCalls()) {
    for (const OperatorCancel& cancel : kCancels) {
      SCOPED_TRACE(std::string(c.name) + ", " + cancel.name);
      useModel("PDX-5020");
      std::vector<char> out(400, 'x');
      const std::size_t mark = pad.size();
      ModalRun run([&] { return c.call(*this, kEntryPort, out); }, cancel_);
      HWND window = run.window();
      ASSERT_NE(window, nullptr);
      cancel.act(window);
      ASSERT_TRUE(run.finished());
      EXPECT_EQ(run.result(), ORVEKA_CANCELLED);
      EXPECT_FALSE(IsWindow(window));
      EXPECT_EQ(out, std::vector<char>(400, 'x'));  // untouched
      std::vector<int> frames{c.request, kDeviceCheck};
      if (c.checksFirst) frames.insert(frames.begin(), kDeviceCheck);
      EXPECT_EQ(framesSeen(pad, mark, frames.size()), frames);
    }
  }
}

// ---- the signature window ----

struct SignOutcome {
  int result = 0;
  std::array<char, 16> serial{};
  std::array<unsigned char, 1536> signData{};
  std::array<unsigned char, 32> trailer{};
};

class SignCallWithWindow : public CallsWithWindows {
 protected:
  // sign_call on `port` in a thread of its own; `operate` acts on its window (or not).
  SignOutcome signOn(unsigned port, const std::function<void(HWND)>& operate,
                     int timeoutMs = 15000) {
    SignOutcome outcome;
    outcome.serial.fill('x');
    outcome.trailer.fill(0x5A);
    const auto signCall = function<&sign_call>("sign_call");
    ModalRun run(
        [&] {
          return signCall(static_cast<int>(port), 38400, "5000", outcome.serial.data(),
                          outcome.signData.data(), outcome.trailer.data(), bmpPath_.c_str());
        },
        cancel_);
    window_ = run.window();
    EXPECT_NE(window_, nullptr);
    if (window_ != nullptr) operate(window_);
    EXPECT_TRUE(run.finished(timeoutMs));
    if (!run.done()) return outcome;
    outcome.result = static_cast<int>(run.result());
    return outcome;
  }

  HWND window_ = nullptr;
};

TEST_F(SignCallWithWindow, ThePenUpConfirmsTheSignatureForEachModel) {
  struct Case {
    const char* model;
    unsigned port;
    const char* pad;
    std::vector<int> frames;  // what the pad receives, in order
    bool padSignData;         // the sign data comes from the pad (else the PC builds it)
  } cases[] = {
      {"PDX-5000",
       kSigning5000Port,
       kSigning5000Pad,
       {kDeviceCheck, 0xA7, kSignDataRequest, kEndCode, kDeviceCheck},
       true},
      {"PDX-5020",
       kSigningPort,
       kSigningPad,
       {kDeviceCheck, 0xA1, kSignDataRequest, kEndCode, kDeviceCheck},
       true},
      {"PDX-IMG", kSigningPort, kSigningPad, {kDeviceCheck, 0xA1, kDeviceCheck}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    useModel(c.model);
    const PadLog pad(c.pad);
    const std::size_t mark = pad.size();
    // Nobody touches the window: one second after the last pen-up it confirms by itself.
    const SignOutcome got = signOn(c.port, [](HWND) {});
    EXPECT_FALSE(IsWindow(window_));
    ASSERT_EQ(framesSeen(pad, mark, c.frames.size()), c.frames);

    const std::vector<PadEvent> events = pad.since(mark);
    const int lastPenUp = lastIndex(events, [](const PadEvent& e) { return e.text == "pen-up"; });
    const int afterWindow = lastIndex(events, [&](const PadEvent& e) {
      return e.received && e.code == (c.padSignData ? kSignDataRequest : kDeviceCheck);
    });
    ASSERT_GE(lastPenUp, 0);
    EXPECT_LT(lastPenUp, afterWindow);  // the window ended after the customer's last pen-up

    if (c.padSignData) {
      ASSERT_EQ(got.result, static_cast<int>(kPadSignDataSize));
      for (std::size_t i = 0; i < kPadSignDataSize; ++i) {
        EXPECT_EQ(got.signData[i], kPadSignDataFirst + i) << i;
      }
      EXPECT_EQ(std::string(got.serial.data(), 16), kPadSerial);
      for (std::size_t i = 0; i < got.trailer.size(); ++i) {
        EXPECT_EQ(got.trailer[i], kPadTrailerFirst + i) << i;
      }
    } else {
      EXPECT_GT(got.result, 0);
      EXPECT_EQ(got.result % 8, 0);
      EXPECT_EQ(got.serial, (std::array<char, 16>{}));  // no Sign-SerialNo stored
      EXPECT_EQ(got.trailer, (std::array<unsigned char, 32>{}));
    }
  }
}

TEST_F(SignCallWithWindow, EscOrTheCancelButtonCancelsBeforeASignature) {
  const PadLog pad(kWaitingPad);
  for (const OperatorCancel& cancel : kCancels) {
    SCOPED_TRACE(cancel.name);
    useModel("PDX-5020");
    const std::size_t mark = pad.size();
    const SignOutcome got = signOn(kEntryPort, cancel.act);
    EXPECT_EQ(got.result, ORVEKA_CANCELLED);
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(framesSeen(pad, mark, 3), (std::vector<int>{kDeviceCheck, 0xA1, kDeviceCheck}));
  }
}

TEST_F(SignCallWithWindow, AWindowNobodySignsInCancelsItselfAfter25Seconds) {
  useModel("PDX-5000");
  const PadLog pad(kWaitingPad);
  const std::size_t mark = pad.size();
  const auto started = std::chrono::steady_clock::now();
  const SignOutcome got = signOn(
      kEntryPort, [](HWND) {}, 60000);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(got.result, ORVEKA_CANCELLED);
  EXPECT_FALSE(IsWindow(window_));
  // Generous bounds: it is the 25 s timer that ended it, not something sooner.
  EXPECT_GT(took, 20s);
  EXPECT_EQ(framesSeen(pad, mark, 3), (std::vector<int>{kDeviceCheck, 0xA7, kDeviceCheck}));
}

}  // namespace
}  // namespace orveka
