#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OrvekaSignPad.h"
#include "settings/registry_settings_win32.h"
#include "wine_pads.h"

namespace orveka {
namespace {

using namespace wintest;

const std::set<std::string> kDefNames = {
#include "export_names.inc"
};

// The names in the export directory of a loaded module.
std::set<std::string> exportedNames(HMODULE module) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::set<std::string> names;
  if (entry.Size == 0) return names;
  const auto* directory =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  const auto* nameRvas = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
    names.insert(reinterpret_cast<const char*>(base + nameRvas[i]));
  }
  return names;
}

// The DLL is loaded once, before any test runs, as a POS program loads it first.
class DllLoadedFirst : public ::testing::Environment {
 public:
  void SetUp() override { module = LoadLibraryA("OrvekaSignPad.dll"); }
  static inline HMODULE module = nullptr;
};
const auto* const kDllEnvironment = ::testing::AddGlobalTestEnvironment(new DllLoadedFirst);

// OrvekaSignPad.dll loaded from beside the test program by LoadLibrary, as a POS program does,
// with its functions looked up by their plain names.
class LoadedDll : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
    ASSERT_NE(DllLoadedFirst::module, nullptr) << "LoadLibrary failed";
    module_ = LoadLibraryA("OrvekaSignPad.dll");
    ASSERT_EQ(module_, DllLoadedFirst::module);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
    RegDeleteTreeA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath);
  }

  // The export `name`, typed as the header declares `F` (calling convention included).
  template <auto F>
  auto function(const char* name) {
    const FARPROC found = GetProcAddress(module_, name);
    EXPECT_NE(found, nullptr) << name;
    return reinterpret_cast<decltype(F)>(reinterpret_cast<void (*)()>(found));
  }

  static std::string storedModel() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath, 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return "<no key>";
    }
    char data[64] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG got =
        RegQueryValueExA(key, "Sign-Model", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (got != ERROR_SUCCESS || type != REG_SZ) return "<no REG_SZ value>";
    return std::string(data, size);
  }

  HMODULE module_ = nullptr;
};

TEST_F(LoadedDll, ExportsExactlyTheDefNamesUndecorated) {
  // The 33 of 0.2, the 5 that 0.3 added and the 3 of 0.4.
  EXPECT_EQ(kDefNames.size(), 41u);
  EXPECT_EQ(exportedNames(module_), kDefNames);
  for (const std::string& name : kDefNames) {
    EXPECT_NE(GetProcAddress(module_, name.c_str()), nullptr) << name;
  }
}

TEST_F(LoadedDll, WithoutAModelEveryCallRefusesAndTouchesNoPort) {
  // The port is the one the script watches: a single byte there fails the run.
  const int p = static_cast<int>(kUntouchedPort);
  const unsigned u = kUntouchedPort;
  char out[2048] = {};
  unsigned char data[1536] = {};
  unsigned char trailer[64] = {};
  const std::pair<const char*, std::function<int()>> calls[] = {
      {"sign_call",
       [&] {
         return function<&sign_call>("sign_call")(p, 38400, "5000", out, data, trailer, "x.bmp");
       }},
      {"sign_callA",
       [&] {
         return function<&sign_callA>("sign_callA")(p, 38400, "5000", out, data, trailer, "x.bmp");
       }},
      {"keypad_call", [&] { return function<&keypad_call>("keypad_call")(u, 38400, out); }},
      {"keypad_callA", [&] { return function<&keypad_callA>("keypad_callA")(u, 38400, out); }},
      {"keypadpin_call",
       [&] { return function<&keypadpin_call>("keypadpin_call")(u, 38400, out); }},
      {"keypadpin_callA",
       [&] { return function<&keypadpin_callA>("keypadpin_callA")(u, 38400, out); }},
      {"pin_call", [&] { return function<&pin_call>("pin_call")("PIN", u, 38400, out); }},
      {"pin_callA", [&] { return function<&pin_callA>("pin_callA")("PIN", u, 38400, out); }},
      {"rf_call", [&] { return function<&rf_call>("rf_call")(u, 38400, "5000", out, out + 100); }},
      {"rf_callA",
       [&] { return function<&rf_callA>("rf_callA")(u, 38400, "5000", out, out + 100); }},
      {"qrcode_call",
       [&] { return function<&qrcode_call>("qrcode_call")(u, 38400, "QR", "C:\\none.bmp"); }},
      {"EbTermInstal", [&] { return function<&EbTermInstal>("EbTermInstal")(p, 38400, "1", out); }},
      {"ResEbTermInstal",
       [&] { return function<&ResEbTermInstal>("ResEbTermInstal")(p, 38400, "text"); }},
      {"EbIssuerInfoBody",
       [&] { return function<&EbIssuerInfoBody>("EbIssuerInfoBody")(p, 38400, "1", out); }},
      {"ResEbIssuerInfoBody",
       [&] { return function<&ResEbIssuerInfoBody>("ResEbIssuerInfoBody")(p, 38400, "text"); }},
      {"EbIssuerLimit",
       [&] { return function<&EbIssuerLimit>("EbIssuerLimit")(p, 38400, "1", out); }},
      {"ResEbIssuerLimit",
       [&] { return function<&ResEbIssuerLimit>("ResEbIssuerLimit")(p, 38400, "text"); }},
      {"EbIssuerCharg",
       [&] { return function<&EbIssuerCharg>("EbIssuerCharg")(p, 38400, "1", out); }},
      {"ResEbIssuerCharg",
       [&] { return function<&ResEbIssuerCharg>("ResEbIssuerCharg")(p, 38400, "text"); }},
      {"EbTransCan2",
       [&] { return function<&EbTransCan2>("EbTransCan2")(p, 38400, "text", "line"); }},
      {"ResEbTransCon",
       [&] { return function<&ResEbTransCon>("ResEbTransCon")(p, 38400, "00", "text"); }},
      {"EbBeforeTransApp",
       [&] { return function<&EbBeforeTransApp>("EbBeforeTransApp")(p, 38400, out, out + 100); }},
      {"EbTransApp",
       [&] {
         return function<&EbTransApp>("EbTransApp")(p, 38400, "a", "b", "c", "5000", "d", "e", out);
       }},
      {"EbChargContact",
       [&] {
         return function<&EbChargContact>("EbChargContact")(p, 38400, "a", "5000", "b", "c", out);
       }},
      {"EbTransCan",
       [&] { return function<&EbTransCan>("EbTransCan")(p, 38400, "text", "5000", out); }},
      {"EbAmtBfCheck", [&] { return function<&EbAmtBfCheck>("EbAmtBfCheck")(p, 38400, out); }},
      {"CashIC",
       [&] {
         return function<&CashIC>("CashIC")(p, 38400, "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                            "10", "00", out);
       }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(), ORVEKA_NOT_CONFIGURED);
  }
  EXPECT_EQ(function<&orveka_cancel>("orveka_cancel")(), 0);
}

TEST_F(LoadedDll, SaysTheVersionOfTheHeader) {
  EXPECT_STREQ(function<&orveka_version>("orveka_version")(), ORVEKA_VERSION_STRING);
}

TEST_F(LoadedDll, SetSignpadStoresTheRecordInTheRegistryWithoutAPad) {
  EXPECT_EQ(function<&set_signpad>("set_signpad")("PDX-IMG"), ORVEKA_OK);
  EXPECT_EQ(storedModel(), std::string("PDX-IMG\0\0\0", 10));
  EXPECT_EQ(function<&set_signpadA>("set_signpadA")("PDX-5000"), ORVEKA_OK);
  EXPECT_EQ(storedModel(), std::string("PDX-5000\0\0", 10));
  // With a model the call passes the model check and fails on the port instead.
  char out[40] = {};
  EXPECT_EQ(function<&keypad_call>("keypad_call")(kAbsentPort, 38400, out), ORVEKA_PORT_FAILED);
}

// A POS program may load the library for each transaction. After calls that waited on a port,
// the DLL is freed and loaded again, and a thread started, each in bounded time.
TEST_F(LoadedDll, FreedAndLoadedAgainAfterCallsThatWaitedOnThePort) {
  if (!padsPresent()) GTEST_SKIP() << "needs the pads of run_under_wine.py";
  ASSERT_EQ(function<&set_signpad>("set_signpad")("PDX-5000"), ORVEKA_OK);
  const auto resTransCon = function<&ResEbTransCon>("ResEbTransCon");
  for (int i = 0; i < 3; ++i) {
    // The pad answers the delivery with NAK: each call drains the line and waits for the reply.
    EXPECT_EQ(resTransCon(static_cast<int>(kAckPort), 38400, "00", "text"), ORVEKA_OK);
  }
  FreeLibrary(module_);
  FreeLibrary(DllLoadedFirst::module);
  module_ = DllLoadedFirst::module = nullptr;
  auto reload = std::async(std::launch::async, [] {
    const HMODULE first = LoadLibraryA("OrvekaSignPad.dll");
    std::thread([] {}).join();
    return first;
  });
  if (reload.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // The loader is stuck and holds its lock: nothing else in this process would end.
    std::printf("LoadLibrary after port waits did not return within 20 s\n");
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 1);
  }
  DllLoadedFirst::module = reload.get();
  ASSERT_NE(DllLoadedFirst::module, nullptr);
  module_ = LoadLibraryA("OrvekaSignPad.dll");
  EXPECT_EQ(
      function<&ResEbTransCon>("ResEbTransCon")(static_cast<int>(kAckPort), 38400, "00", "text"),
      ORVEKA_OK);
}

// What orveka_last_error says for a port that is not there, and for a line that hangs up under a
// call; the next call on the line that is back works and empties it.
TEST_F(LoadedDll, TheErrorLineNamesThePortAndWhatFailed) {
  const auto lastError = [this] {
    char text[256] = {};
    function<&orveka_last_error>("orveka_last_error")(text, sizeof text);
    return std::string(text);
  };
  ASSERT_EQ(function<&set_signpad>("set_signpad")("PDX-5000"), ORVEKA_OK);
  char out[400] = {};
  EXPECT_EQ(function<&keypad_call>("keypad_call")(kAbsentPort, 38400, out), ORVEKA_PORT_FAILED);
  EXPECT_EQ(lastError().rfind("COM20: cannot open: ", 0), 0u) << lastError();

  // The pad takes the entry request; its line hangs up 0.1 s later, under the window's reader
  // or its quick check: either way the call ends with -1, the window closed (making one takes
  // Wine a second or two).
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(function<&keypad_call>("keypad_call")(kHangUpPort, 38400, out), ORVEKA_PORT_FAILED);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20000));
  EXPECT_EQ(lastError().rfind("COM18: the line failed while ", 0), 0u) << lastError();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(function<&EbTermInstal>("EbTermInstal")(kHangUpPort, 38400, "1", out),
            ORVEKA_PORT_FAILED);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(function<&qrcode_call>("qrcode_call")(kHangUpPort, 38400, "QR", "absent.bmp"),
            ORVEKA_PORT_FAILED);
  EXPECT_EQ(lastError().rfind("the QR picture cannot be read: absent.bmp: ", 0), 0u) << lastError();
  EXPECT_EQ(function<&set_signpad>("set_signpad")("PDX-5000"), ORVEKA_OK);
  EXPECT_EQ(function<&orveka_last_error>("orveka_last_error")(nullptr, 0), 0);
}

// orveka_cancel from another thread ends a device check that waits for a silent pad: the call
// returns -5 long before the check's one-second wait would have ended, and says why.
TEST_F(LoadedDll, CancelEndsADeviceCheckFromAnotherThread) {
  ASSERT_EQ(function<&set_signpad>("set_signpad")("PDX-5000"), ORVEKA_OK);
  const auto cancel = function<&orveka_cancel>("orveka_cancel");
  const auto keypadCall = function<&keypad_call>("keypad_call");
  const auto lastErrorOf = function<&orveka_last_error>("orveka_last_error");
  char out[64] = {};
  char reason[128] = {};
  std::atomic<bool> done{false};
  std::chrono::steady_clock::time_point returned;
  std::thread call([&] {
    EXPECT_EQ(keypadCall(kSilentPort, 38400, out), ORVEKA_CANCELLED);
    returned = std::chrono::steady_clock::now();
    lastErrorOf(reason, sizeof reason);
    done = true;
  });
  // The drain's 100 ms, then the device check waits for its reply.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const auto cancelled = std::chrono::steady_clock::now();
  const int reached = cancel();
  call.join();
  EXPECT_EQ(reached, 1);
  EXPECT_LT(returned - cancelled, std::chrono::milliseconds(300));
  EXPECT_STREQ(reason, "cancelled on the PC (orveka_cancel)");
  EXPECT_EQ(cancel(), 0);
}

// With a model configured: a null text or area, an amount that is not 1 to 10 digits, a port
// number outside 1 to 255 (264 would be COM8 cut to its low bits) and a QR file that is no plain
// file are all refused before the watched port sees a byte.
TEST_F(LoadedDll, BadArgumentsAreRefusedBeforeAnyPortIsTouched) {
  ASSERT_EQ(function<&set_signpad>("set_signpad")("PDX-5000"), ORVEKA_OK);
  const int p = static_cast<int>(kUntouchedPort);
  const unsigned u = kUntouchedPort;
  char out[2048] = {};
  unsigned char data[1536] = {};
  unsigned char trailer[64] = {};
  EXPECT_EQ(function<&set_signpad>("set_signpad")(nullptr), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(function<&SignTest>("SignTest")(p, nullptr), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(function<&sign_call>("sign_call")(p, 38400, "5000", out, data, trailer, nullptr),
            ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(function<&pin_call>("pin_call")(nullptr, u, 38400, out), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(function<&keypad_call>("keypad_call")(u, 38400, nullptr), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(function<&keypadpin_call>("keypadpin_call")(u, 38400, nullptr), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(function<&qrcode_call>("qrcode_call")(u, 38400, "QR", nullptr), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(function<&EbAmtBfCheck>("EbAmtBfCheck")(p, 38400, nullptr), ORVEKA_REQUEST_FAILED);
  for (const char* amount :
       {static_cast<const char*>(nullptr), "", "-100", "ABCDEFGH10", "12345678901"}) {
    SCOPED_TRACE(amount != nullptr ? amount : "(null)");
    EXPECT_EQ(function<&rf_call>("rf_call")(u, 38400, amount, out, out + 8), ORVEKA_NO_ANSWER);
    EXPECT_EQ(function<&EbTransApp>("EbTransApp")(p, 38400, "F3x", "0123456789ABCDEFGHIJ", "1",
                                                  amount, "TENBYTES10", "FOURTEENBYTES!", out),
              ORVEKA_NO_ANSWER);
  }
  for (const unsigned port : {256u + kUntouchedPort, 0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(function<&keypad_call>("keypad_call")(port, 38400, out), ORVEKA_PORT_FAILED);
  }
  // A folder and a named pipe with nobody writing: read before the port is opened, refused.
  char folder[MAX_PATH] = {};
  ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
  const char* pipeName = "\\\\.\\pipe\\orveka-qr-test";
  const HANDLE pipe =
      CreateNamedPipeA(pipeName, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  EXPECT_EQ(function<&qrcode_call>("qrcode_call")(u, 38400, "QR", folder), ORVEKA_PORT_FAILED);
  EXPECT_EQ(function<&qrcode_call>("qrcode_call")(u, 38400, "QR", pipeName), ORVEKA_PORT_FAILED);
  CloseHandle(pipe);
}

TEST_F(LoadedDll, CarriesTheProjectVersionInItsVersionResource) {
  char path[MAX_PATH] = {};
  ASSERT_NE(GetModuleFileNameA(module_, path, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  ASSERT_EQ(fixedSize, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, ORVEKA_PROJECT_VERSION);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

  for (const char* name : {"FileVersion", "ProductVersion", "ProductName", "OriginalFilename"}) {
    SCOPED_TRACE(name);
    char* text = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    ASSERT_TRUE(
        VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length));
    const std::string value(text);
    if (std::string(name).find("Version") != std::string::npos) {
      EXPECT_EQ(value, ORVEKA_PROJECT_VERSION);
    } else {
      EXPECT_FALSE(value.empty());
    }
  }
}

}  // namespace
}  // namespace orveka
