// How quickly the DLL's windows end under Wine, with the real Win32 windows and the pads of
// tests/win32/run_under_wine.py behind the COM ports:
//   last pen-up -> the sign data request 0xA2 (the signature window confirms 1 s after it),
//   the pad's answer -> keypad_call's return, and the same beyond the closing device check,
//   Esc in the keypad window -> keypad_call's return, likewise,
//   orveka_cancel (from a second thread) -> the call's return, in the device check, in the
//   keypad window's wait for the pad's answer and in the signature window while the customer signs.
// The pad's moments come from its log (CLOCK_REALTIME), the program's from
// GetSystemTimePreciseAsFileTime, which Wine reads from the same clock.
//
//   run_under_wine.py --prefix out/wine-i686 out/mingw-i686/bin/orveka_win_bench.exe
//     [runs [cancel runs]]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "OrvekaSignPad.h"
#include "base/pad_codes.h"
#include "modal_run.h"
#include "pad_log.h"
#include "settings/registry_settings_win32.h"
#include "settings/setting_names.h"
#include "wine_pads.h"

namespace {

using namespace orveka;
using namespace orveka::wintest;

// Stand-ins for the pad's keys, as in the Windows tests.
constexpr const char* kSignKey = "1F2E3D4C5B6A7988";
constexpr const char* kSignMasterKey = "A1B2C3D4E5F60718";

std::int64_t realtimeNs() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const std::int64_t ticks =
      (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr std::int64_t kUnixEpochTicks = 116444736000000000;  // 1970 in 100 ns since 1601
  return (ticks - kUnixEpochTicks) * 100;
}

double ms(std::int64_t ns) {
  return static_cast<double>(ns) / 1e6;
}

void printFigure(const char* what, std::vector<double> values, const char* target) {
  if (values.empty()) {
    std::printf("  %-52s no measurement\n", what);
    return;
  }
  std::sort(values.begin(), values.end());
  std::printf("  %-52s median %8.2f ms  p99 %8.2f  min %8.2f  max %8.2f  (n=%zu; target %s)\n",
              what, values[values.size() / 2], values[values.size() * 99 / 100], values.front(),
              values.back(), values.size(), target);
}

class Dll {
 public:
  Dll() : module_(LoadLibraryA("OrvekaSignPad.dll")) {}
  ~Dll() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  Dll(const Dll&) = delete;
  Dll& operator=(const Dll&) = delete;
  bool loaded() const { return module_ != nullptr; }
  template <auto F>
  decltype(F) function(const char* name) const {
    return reinterpret_cast<decltype(F)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

void store(const char* name, const std::string& text) {
  RegistrySettings registry;
  registry.write(name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Last pen-up (the pad's write of the stroke that ends with it) -> the pad receives 0xA2.
std::vector<double> penUpToSignDataRequest(const Dll& dll, const char* model, unsigned port,
                                           const char* padName, int runs) {
  std::vector<double> figures;
  dll.function<&set_signpad>("set_signpad")(model);
  const PadLog pad(padName);
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  const std::string bmp = std::string(folder) + "orveka_bench.bmp";
  for (int run = 0; run < runs; ++run) {
    const std::size_t mark = pad.size();
    char serial[16];
    unsigned char signData[1536];
    unsigned char trailer[32];
    const int result = dll.function<&sign_call>("sign_call")(
        static_cast<int>(port), 38400, "5000", serial, signData, trailer, bmp.c_str());
    if (result <= 0) {
      std::printf("  sign_call (%s) returned %d\n", model, result);
      continue;
    }
    waitUntil([&] { return pad.receivedCodes(mark).size() >= 5; }, 5000);
    const std::vector<PadEvent> events = pad.since(mark);
    const int penUp = lastIndex(events, [](const PadEvent& e) { return e.text == "pen-up"; });
    const int request =
        lastIndex(events, [](const PadEvent& e) { return e.received && e.code == 0xA2; });
    if (penUp >= 0 && request > penUp) {
      figures.push_back(ms(events[static_cast<std::size_t>(request)].ns -
                           events[static_cast<std::size_t>(penUp)].ns));
    }
  }
  DeleteFileA(bmp.c_str());
  return figures;
}

// Every request of the link, the device check included, first drains stale input for 100 ms.
constexpr double kDrainMs = 100;
constexpr double kPenUpTimerMs = 1000;

// How a call ends that ends with a closing device check.
struct EndFigures {
  std::vector<double> total;        // the pad's answer, Esc or orveka_cancel -> the call returns
  std::vector<double> beyondCheck;  // the same less the closing device check (its drain, its
                                    // pause and the pad's time to ACK): the library's own time
};

// The closing device check in `events` (the pad's log since the call began) after `fromNs`: the
// time it took the pad, from the check to its ACK; nothing when there was none.
std::optional<double> closingCheckPadMs(const std::vector<PadEvent>& events, std::int64_t fromNs) {
  const int check = lastIndex(
      events, [](const PadEvent& e) { return e.received && e.code == code::kDeviceCheck; });
  const int ack =
      lastIndex(events, [](const PadEvent& e) { return !e.received && e.code == code::kAck; });
  if (check < 0 || ack < check || events[static_cast<std::size_t>(check)].ns < fromNs) {
    return std::nullopt;
  }
  return ms(events[static_cast<std::size_t>(ack)].ns - events[static_cast<std::size_t>(check)].ns);
}

// keypad_call on `port`; with `esc`, Esc is pressed in the window once the reader runs, else
// the customer pad answers by itself.
EndFigures keypadEnds(const Dll& dll, unsigned port, const char* padName, bool esc, int runs) {
  EndFigures figures;
  // PDX-5000: its device check has no 200 ms pause after the request.
  dll.function<&set_signpad>("set_signpad")("PDX-5000");
  const auto keypadCall = dll.function<&keypad_call>("keypad_call");
  const auto cancel = dll.function<&orveka_cancel>("orveka_cancel");
  const PadLog pad(padName);
  for (int run = 0; run < runs; ++run) {
    const std::size_t mark = pad.size();
    char result[40] = {};
    std::int64_t returnedAt = 0;
    std::int64_t escAt = 0;
    {
      ModalRun call(
          [&] {
            const int r = keypadCall(port, 38400, result);
            returnedAt = realtimeNs();
            return r;
          },
          cancel);
      HWND window = call.window();
      if (window == nullptr) continue;
      if (esc) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the reader is polling
        escAt = realtimeNs();
        pressEsc(window);
      }
      call.finished(15000);
    }
    waitUntil([&] { return pad.receivedCodes(mark).size() >= 3; }, 5000);
    const std::vector<PadEvent> events = pad.since(mark);
    const int answer = lastIndex(
        events, [](const PadEvent& e) { return !e.received && e.code == code::kEntryAnswer; });
    const std::int64_t from =
        esc ? escAt : (answer >= 0 ? events[static_cast<std::size_t>(answer)].ns : 0);
    const std::optional<double> padTime = closingCheckPadMs(events, from);
    if (from == 0 || !padTime || returnedAt == 0) continue;
    figures.total.push_back(ms(returnedAt - from));
    figures.beyondCheck.push_back(ms(returnedAt - from) - kDrainMs - *padTime);
  }
  return figures;
}

// A call that orveka_cancel ends: `afterMs` after its pad received `code`, the cancel comes from
// the benchmark's main thread while the call runs on a thread of its own.
struct CancelSituation {
  const char* what;
  const char* model;
  unsigned port;
  const char* padName;
  std::uint8_t code;
  int afterMs;
  bool signs;        // sign_call, else keypad_call
  int checkPauseMs;  // the model's pause between its device check and the reply
};

// The PDX-5020 pauses 200 ms after sending its device check; the silent pad never answers it, the
// waiting pad takes the entry request silently, and the signing pad signs 0.5 s after the sign
// start (the window then waits 1 s for more strokes).
constexpr CancelSituation kCancelSituations[] = {
    {"in the device check's pause (keypad_call)", "PDX-5020", kSilentPort, kSilentPad,
     code::kDeviceCheck, 100, false, 200},
    {"in the device check's reply wait (keypad_call)", "PDX-5020", kSilentPort, kSilentPad,
     code::kDeviceCheck, 400, false, 200},
    {"in keypad_call's window, the pad's answer awaited", "PDX-5000", kEntryPort, kWaitingPad,
     code::kEntryRequest, 500, false, 0},
    {"in sign_call's window, the customer signing", "PDX-5020", kSigningPort, kSigningPad,
     code::kSignStart, 700, true, 200},
};

// orveka_cancel -> the call returns, per run that ended as cancelled. A cancel that ends a window
// ends it as Esc does, so the call still sends its closing device check: that is then also taken
// off. A cancel of the link's waits ends the closing check too.
EndFigures cancelToReturn(const Dll& dll, const CancelSituation& situation, int runs) {
  EndFigures figures;
  dll.function<&set_signpad>("set_signpad")(situation.model);
  const auto keypadCall = dll.function<&keypad_call>("keypad_call");
  const auto signCall = dll.function<&sign_call>("sign_call");
  const auto cancel = dll.function<&orveka_cancel>("orveka_cancel");
  const PadLog pad(situation.padName);
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  const std::string bmp = std::string(folder) + "orveka_cancel_bench.bmp";
  const int port = static_cast<int>(situation.port);
  for (int run = 0; run < runs; ++run) {
    const std::size_t mark = pad.size();
    std::atomic<std::int64_t> returnedAt{0};
    std::int64_t cancelledAt = 0;
    int reached = 0;
    std::intptr_t result = 0;
    {
      ModalRun call(
          [&] {
            char text[40] = {};
            unsigned char signData[1536];
            unsigned char trailer[32];
            const int r = situation.signs
                              ? signCall(port, 38400, "5000", text, signData, trailer, bmp.c_str())
                              : keypadCall(port, 38400, text);
            returnedAt = realtimeNs();
            return r;
          },
          cancel);
      std::int64_t requestAt = 0;
      waitUntil(
          [&] {
            for (const PadEvent& event : pad.since(mark)) {
              if (event.received && event.code == situation.code) requestAt = event.ns;
            }
            return requestAt != 0;
          },
          10000);
      if (requestAt == 0) {
        std::printf("  %s: the pad received no 0x%02X\n", situation.what, situation.code);
        return {};
      }
      const std::int64_t dueNs = requestAt + std::int64_t{situation.afterMs} * 1000000;
      if (const std::int64_t left = dueNs - realtimeNs(); left > 0) {
        Sleep(static_cast<DWORD>(left / 1000000));
      }
      cancelledAt = realtimeNs();
      reached = cancel();
      call.finished(15000);
      result = call.result();
    }
    if (reached != 1 || result != ORVEKA_CANCELLED) {
      std::printf("  %s: orveka_cancel %d, the call %d\n", situation.what, reached,
                  static_cast<int>(result));
      continue;
    }
    const double total = ms(returnedAt - cancelledAt);
    figures.total.push_back(total);
    if (const std::optional<double> padTime = closingCheckPadMs(pad.since(mark), cancelledAt)) {
      figures.beyondCheck.push_back(total - kDrainMs - situation.checkPauseMs - *padTime);
    }
  }
  DeleteFileA(bmp.c_str());
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int cancelRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  if (!padsPresent() || !PadLog(kWaitingPad).present() || std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "run me with tests/win32/run_under_wine.py (pads and a display)\n");
    return 2;
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
  store(setting::kSignKey, kSignKey);
  store(setting::kSignMasterKey, kSignMasterKey);
  const Dll dll;
  if (!dll.loaded()) {
    std::fprintf(stderr, "OrvekaSignPad.dll not found beside the program\n");
    return 1;
  }

  std::printf("OrvekaSignPad.dll %s, Win32 windows under Wine, %d runs each\n",
              sizeof(void*) == 4 ? "x86" : "x64", runs);
  for (const auto& [model, port, pad] :
       {std::tuple{"PDX-5020", kSigningPort, kSigningPad},
        std::tuple{"PDX-5000", kSigning5000Port, kSigning5000Pad}}) {
    const std::vector<double> raw = penUpToSignDataRequest(dll, model, port, pad, runs);
    std::vector<double> own;
    for (const double figure : raw) own.push_back(figure - kPenUpTimerMs - kDrainMs);
    printFigure((std::string("last pen-up -> 0xA2, ") + model).c_str(), raw, "1000 + under 50");
    printFigure("  less the 1 s timer and the 100 ms drain", own, "-");
  }

  const EndFigures answered = keypadEnds(dll, kCustomerPort, kCustomerPad, false, runs);
  printFigure("pad's answer -> keypad_call returns", answered.total, "-");
  printFigure("  beyond the closing device check", answered.beyondCheck, "under 20");

  const EndFigures escaped = keypadEnds(dll, kEntryPort, kWaitingPad, true, runs);
  printFigure("Esc -> keypad_call returns", escaped.total, "-");
  printFigure("  beyond the closing device check", escaped.beyondCheck, "-");

  std::printf("orveka_cancel -> the call's return, %d runs each\n", cancelRuns);
  for (const CancelSituation& situation : kCancelSituations) {
    const EndFigures cancelled = cancelToReturn(dll, situation, cancelRuns);
    const bool checkSent = !cancelled.beyondCheck.empty();
    printFigure(situation.what, cancelled.total, checkSent ? "-" : "p99 < 1 ms");
    if (checkSent) {
      printFigure("  beyond the closing device check (as Esc's)", cancelled.beyondCheck,
                  "p99 < 1 ms");
    }
  }

  RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
  return 0;
}
