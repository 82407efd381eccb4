#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "OrvekaSignPad.h"
#include "settings/registry_settings_win32.h"
#include "settings/setting_names.h"
#include "sign/sign_canvas.h"
#include "wine_pads.h"

namespace orveka {
namespace {

using Point = std::pair<int, int>;

// The strokes the signing pad of run_under_wine.py draws (its SIGNATURE table).
const std::vector<std::vector<Point>> kStrokes = {{{10, 10}, {40, 20}, {60, 12}},
                                                  {{80, 40}, {100, 52}}};

// Test-only stand-ins for the pad's keys (16 upper-case hex digits).
constexpr const char* kSignKey = "1F2E3D4C5B6A7988";
constexpr const char* kSignMasterKey = "A1B2C3D4E5F60718";

constexpr std::size_t kBmpBytes = 1086;
constexpr int kWidth = 128;
constexpr int kHeight = 64;

// What the pad's strokes leave on a canvas: each stroke's points joined in order, ends included.
SignCanvas drawnStrokes() {
  SignCanvas canvas;
  for (const auto& stroke : kStrokes) {
    Point last = stroke.front();
    for (const Point& point : stroke) {
      canvas.drawLine(last.first, last.second, point.first, point.second);
      last = point;
    }
  }
  return canvas;
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t little(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

// Whether the 1-bit, bottom-up BMP shows ink (palette entry 0, black) at (x, y) counted from the
// top.
bool bmpInk(const std::vector<std::uint8_t>& bmp, int x, int y) {
  const std::size_t row = little(bmp, 10) + static_cast<std::size_t>((kHeight - 1 - y) * 16);
  return (bmp[row + static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8))) == 0;
}

class SignCallThroughDll : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr)
      GTEST_SKIP() << "needs the X display of run_under_wine.py";
    if (!wintest::padsPresent()) GTEST_SKIP() << "needs the pads of run_under_wine.py";
    store(setting::kSignKey, kSignKey);
    store(setting::kSignMasterKey, kSignMasterKey);
    char folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    bmpPath_ = std::string(folder) + "orveka_sign_call.bmp";
    DeleteFileA(bmpPath_.c_str());
  }
  void TearDown() override {
    unload();
    if (!bmpPath_.empty()) DeleteFileA(bmpPath_.c_str());
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, RegistrySettings::kKeyPath, 0, KEY_SET_VALUE, &key) ==
        ERROR_SUCCESS) {
      // What the test stored, and the sign-data mode the call stored.
      for (const char* name : {setting::kModel, setting::kSignKey, setting::kSignMasterKey,
                               setting::kSerialNo, setting::kSignMode}) {
        RegDeleteValueA(key, name);
      }
      RegCloseKey(key);
    }
  }

  // A fresh DLL for each case, as a POS program that has just loaded it sees it.
  void load() {
    unload();
    module_ = LoadLibraryA("OrvekaSignPad.dll");
    ASSERT_NE(module_, nullptr);
    signCall_ = reinterpret_cast<decltype(&sign_call)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "sign_call")));
    const auto setModel = reinterpret_cast<decltype(&set_signpad)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module_, "set_signpad")));
    ASSERT_NE(signCall_, nullptr);
    ASSERT_NE(setModel, nullptr);
    ASSERT_EQ(setModel("PDX-IMG"), ORVEKA_OK);
  }
  void unload() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
    signCall_ = nullptr;
  }

  static void store(const char* name, const std::string& text) {
    RegistrySettings registry;
    ASSERT_TRUE(
        registry.write(name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
  }

  HMODULE module_ = nullptr;
  decltype(&sign_call) signCall_ = nullptr;
  std::string bmpPath_;
};

TEST_F(SignCallThroughDll, TheDrawnStrokesBecomeSignDataAndTheBmpWithTheStoredSerial) {
  struct Case {
    const char* name;
    const char* storedSerial;  // nullptr: none stored
    std::array<char, 16> serial;
  } cases[] = {
      {"no serial stored", nullptr, {}},
      {"a serial stored",
       "SN20261222004216",
       {'S', 'N', '2', '0', '2', '6', '1', '2', '2', '2', '0', '0', '4', '2', '1', '6'}},
  };
  const SignCanvas expected = drawnStrokes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.storedSerial != nullptr) store(setting::kSerialNo, c.storedSerial);
    load();
    ASSERT_NE(signCall_, nullptr);
    std::array<char, 16> serial;
    serial.fill('x');
    std::array<unsigned char, 1536> signData{};
    std::array<unsigned char, 32> trailer;
    trailer.fill(0x5A);

    const auto started = std::chrono::steady_clock::now();
    const int length = signCall_(static_cast<int>(wintest::kSigningPort), 38400, "5000",
                                 serial.data(), signData.data(), trailer.data(), bmpPath_.c_str());
    const auto took = std::chrono::steady_clock::now() - started;

    ASSERT_GT(length, 0);
    EXPECT_EQ(length % 8, 0);
    EXPECT_LE(length, 1040);
    // The strokes come 0.5 s after the sign start and the window confirms 1 s after the pen-up;
    // anything near the 25 s no-signature time means the pen-up was missed.
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_EQ(serial, c.serial);
    // The PC-built sign data has no trailer: zeros.
    EXPECT_EQ(trailer, (std::array<unsigned char, 32>{}));

    const std::vector<std::uint8_t> bmp = fileBytes(bmpPath_);
    ASSERT_EQ(bmp.size(), kBmpBytes);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(little(bmp, 18), static_cast<std::uint32_t>(kWidth));
    EXPECT_EQ(little(bmp, 22), static_cast<std::uint32_t>(kHeight));
    EXPECT_EQ(bmp[28], 1);                       // bits per pixel
    EXPECT_EQ(little(bmp, 54) & 0xFFFFFFu, 0u);  // palette entry 0 is black: ink
    int mismatches = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (bmpInk(bmp, x, y) != expected.ink(x, y) && ++mismatches <= 5) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << "): "
                        << (expected.ink(x, y) ? "no ink on a stroke" : "ink off the strokes");
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
    // The end points of each stroke, independently of the line rule.
    for (const auto& stroke : kStrokes) {
      EXPECT_TRUE(bmpInk(bmp, stroke.front().first, stroke.front().second));
      EXPECT_TRUE(bmpInk(bmp, stroke.back().first, stroke.back().second));
    }
    DeleteFileA(bmpPath_.c_str());
  }
}

// The same signature as data, from the DLL, for the thread that called: the BMP file's bytes, the
// PNG's stored pixels, a path per stroke and every point; gone after the thread's next call.
TEST_F(SignCallThroughDll, TheSignatureComesAsDataUntilTheNextCall) {
  load();
  ASSERT_NE(signCall_, nullptr);
  const auto last = reinterpret_cast<decltype(&orveka_last_signature)>(
      reinterpret_cast<void (*)()>(GetProcAddress(module_, "orveka_last_signature")));
  ASSERT_NE(last, nullptr);
  const auto format = [&](int which) {
    const int length = last(which, nullptr, 0);
    std::vector<std::uint8_t> bytes(length > 0 ? static_cast<std::size_t>(length) : 0);
    if (length > 0) {
      EXPECT_EQ(last(which, bytes.data(), length), length);
    }
    return bytes;
  };
  EXPECT_EQ(last(ORVEKA_SIGNATURE_PNG, nullptr, 0), ORVEKA_NO_SIGNATURE);
  const auto bind = reinterpret_cast<decltype(&orveka_bind_document)>(
      reinterpret_cast<void (*)()>(GetProcAddress(module_, "orveka_bind_document")));
  ASSERT_NE(bind, nullptr);
  std::array<unsigned char, 32> digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<unsigned char>(i * 9);
  ASSERT_EQ(bind("sha256", digest.data(), 32), ORVEKA_OK);
  std::array<char, 16> serial{};
  std::array<unsigned char, 1536> signData{};
  std::array<unsigned char, 32> trailer{};
  ASSERT_GT(signCall_(static_cast<int>(wintest::kSigningPort), 38400, "5000", serial.data(),
                      signData.data(), trailer.data(), bmpPath_.c_str()),
            0);

  const std::vector<std::uint8_t> bmp = format(ORVEKA_SIGNATURE_BMP);
  EXPECT_EQ(bmp, fileBytes(bmpPath_));
  // Signature, IHDR (25 bytes), then IDAT: its zlib header and one stored block of 64 scanlines
  // of a filter byte and 16 pixel bytes, top row first.
  const std::vector<std::uint8_t> png = format(ORVEKA_SIGNATURE_PNG);
  constexpr std::size_t kScanlines = 8 + 25 + 8 + 2 + 5;
  ASSERT_GE(png.size(), kScanlines + 64 * 17);
  ASSERT_EQ(bmp.size(), kBmpBytes);
  EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "IDAT");
  for (int y = 0; y < kHeight; ++y) {
    const auto line = png.begin() + static_cast<long>(kScanlines) + y * 17;
    EXPECT_EQ(line[0], 0);
    const auto row = bmp.begin() + 62 + (kHeight - 1 - y) * 16;
    EXPECT_TRUE(std::equal(line + 1, line + 17, row)) << "row " << y;
  }
  const std::vector<std::uint8_t> svgBytes = format(ORVEKA_SIGNATURE_SVG);
  const std::string svg(svgBytes.begin(), svgBytes.end());
  std::size_t paths = 0;
  for (std::size_t at = svg.find("<path"); at != std::string::npos;
       at = svg.find("<path", at + 1)) {
    ++paths;
  }
  EXPECT_EQ(paths, kStrokes.size());
  EXPECT_NE(svg.find("viewBox=\"0 0 128 64\""), std::string::npos);
  const std::vector<std::uint8_t> jsonBytes = format(ORVEKA_SIGNATURE_POINTS_JSON);
  const std::string json(jsonBytes.begin(), jsonBytes.end());
  std::size_t at = 0;
  for (const auto& stroke : kStrokes) {
    for (const Point& point : stroke) {
      const std::string text = "{\"x\":" + std::to_string(point.first) +
                               ",\"y\":" + std::to_string(point.second) + ",\"time\":";
      at = json.find(text, at);
      ASSERT_NE(at, std::string::npos) << text << " in order in " << json;
    }
  }

  // The evidence record: the document bound, the amount line through Windows' code page 949.
  const std::vector<std::uint8_t> evidenceBytes = format(ORVEKA_SIGNATURE_EVIDENCE);
  const std::string evidence(evidenceBytes.begin(), evidenceBytes.end());
  std::string digestHex;
  for (const unsigned char b : digest) {
    digestHex += "0123456789abcdef"[b >> 4];
    digestHex += "0123456789abcdef"[b & 15];
  }
  EXPECT_NE(
      evidence.find("\"document\":{\"algorithm\":\"sha256\",\"digest\":\"" + digestHex + "\"}"),
      std::string::npos)
      << evidence;
  EXPECT_NE(evidence.find("\"amountLine\":\"\xea\xb8\x88\xec\x95\xa1      5000\xec\x9b\x90\""),
            std::string::npos)
      << evidence;

  const auto setModel = reinterpret_cast<decltype(&set_signpad)>(
      reinterpret_cast<void (*)()>(GetProcAddress(module_, "set_signpad")));
  ASSERT_EQ(setModel("PDX-IMG"), ORVEKA_OK);
  for (int which :
       std::initializer_list<int>{ORVEKA_SIGNATURE_BMP, ORVEKA_SIGNATURE_PNG, ORVEKA_SIGNATURE_SVG,
                                  ORVEKA_SIGNATURE_POINTS_JSON, ORVEKA_SIGNATURE_EVIDENCE}) {
    EXPECT_EQ(last(which, nullptr, 0), ORVEKA_NO_SIGNATURE);
  }
}

}  // namespace
}  // namespace orveka
