// How quickly the DLL's windows end under Wine, with the real Win32 windows and the pads of
// tests/win32/run_under_wine.py behind the COM ports:
//   last pen-up -> the sign data request 0xA2 (the signature window confirms 1 s after it),
//   the pad's answer -> keypad_call's return, and the same beyond the closing device check,
//   Esc in the keypad window -> keypad_call's return, likewise.
// The pad's moments come from its log (CLOCK_REALTIME), the program's from
// GetSystemTimePreciseAsFileTime, which Wine reads from the same clock.
//
//   run_under_wine.py --prefix out/wine-i686 out/mingw-i686/bin/orveka_win_bench.exe [runs]
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "OrvekaSignPad.h"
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
  std::printf("  %-52s median %8.1f ms  min %8.1f  max %8.1f  (n=%zu; target %s)\n", what,
              values[values.size() / 2], values.front(), values.back(), values.size(), target);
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

struct KeypadFigures {
  std::vector<double> total;        // the pad's answer (or Esc) -> keypad_call returns
  std::vector<double> beyondCheck;  // the same less the closing device check (its drain and the
                                    // pad's time to ACK): the library's own time
};

// keypad_call on `port`; with `esc`, Esc is pressed in the window once the reader runs, else
// the customer pad answers by itself.
KeypadFigures keypadEnds(const Dll& dll, unsigned port, const char* padName, bool esc, int runs) {
  KeypadFigures figures;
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
    const int answer =
        lastIndex(events, [](const PadEvent& e) { return !e.received && e.code == 0xB3; });
    const int check =
        lastIndex(events, [](const PadEvent& e) { return e.received && e.code == 0xA0; });
    const int ack =
        lastIndex(events, [](const PadEvent& e) { return !e.received && e.code == 0x06; });
    const std::int64_t from =
        esc ? escAt : (answer >= 0 ? events[static_cast<std::size_t>(answer)].ns : 0);
    if (from == 0 || check < 0 || ack < check || returnedAt == 0) continue;
    const double padTime =
        ms(events[static_cast<std::size_t>(ack)].ns - events[static_cast<std::size_t>(check)].ns);
    figures.total.push_back(ms(returnedAt - from));
    figures.beyondCheck.push_back(ms(returnedAt - from) - kDrainMs - padTime);
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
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

  const KeypadFigures answered = keypadEnds(dll, kCustomerPort, kCustomerPad, false, runs);
  printFigure("pad's answer -> keypad_call returns", answered.total, "-");
  printFigure("  beyond the closing device check", answered.beyondCheck, "under 20");

  const KeypadFigures escaped = keypadEnds(dll, kEntryPort, kWaitingPad, true, runs);
  printFigure("Esc -> keypad_call returns", escaped.total, "-");
  printFigure("  beyond the closing device check", escaped.beyondCheck, "-");

  RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
  return 0;
}
