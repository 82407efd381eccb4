// The signature as data after sign_call, sign_callA and SignTest against the pad simulator: the
// four formats for each model, the strokes after a retry, and none after a failed call or once
// the thread calls another export.
#include <dlfcn.h>

#include <cstdlib>
#include <thread>

#include "sign/formats/signature_readers.h"
#include "sign/sign_call_fixture.h"
#include "sign/sign_window.h"

namespace orveka::test {
namespace {

constexpr int kWindow = SignWindow::kTemplateId;
constexpr int kFormats[] = {ORVEKA_SIGNATURE_BMP, ORVEKA_SIGNATURE_PNG, ORVEKA_SIGNATURE_SVG,
                            ORVEKA_SIGNATURE_POINTS_JSON};

using LastSignature = int(int, void*, int);

// One format's bytes as orveka_last_signature gives them: asked for the length first, then
// copied; an area one byte short is left untouched. nullopt for ORVEKA_NO_SIGNATURE.
std::optional<Bytes> lastSignature(int format, LastSignature* function = orveka_last_signature) {
  const int length = function(format, nullptr, 0);
  if (length == ORVEKA_NO_SIGNATURE) return std::nullopt;
  EXPECT_GT(length, 0);
  Bytes tooSmall(static_cast<std::size_t>(length), 0x5A);
  EXPECT_EQ(function(format, tooSmall.data(), length - 1), length);
  EXPECT_EQ(tooSmall, Bytes(static_cast<std::size_t>(length), 0x5A));
  Bytes bytes(static_cast<std::size_t>(length) + 4, 0x5A);
  EXPECT_EQ(function(format, bytes.data(), static_cast<int>(bytes.size())), length);
  EXPECT_EQ(bytes[static_cast<std::size_t>(length)], 0x5A);
  bytes.resize(static_cast<std::size_t>(length));
  return bytes;
}

bool noneInAnyFormat(LastSignature* function = orveka_last_signature) {
  return std::all_of(std::begin(kFormats), std::end(kFormats), [&](int format) {
    return function(format, nullptr, 0) == ORVEKA_NO_SIGNATURE;
  });
}

ReadStrokes strokesOf(const sim::Signature& signature) {
  ReadStrokes strokes;
  for (const sim::Stroke& stroke : signature.strokes()) {
    strokes.emplace_back();
    for (const sim::PenPoint& p : stroke) strokes.back().push_back({p.x, p.y, -1});
  }
  return strokes;
}

ReadStrokes withoutTimes(ReadStrokes strokes) {
  for (auto& stroke : strokes) {
    for (ReadPoint& p : stroke) p.time = -1;
  }
  return strokes;
}

// A one-point stroke is a dot in the SVG: a line from the point to itself.
ReadStrokes asSvgDraws(ReadStrokes strokes) {
  for (auto& stroke : strokes) {
    if (stroke.size() == 1) stroke.push_back(stroke.front());
  }
  return strokes;
}

// The four formats agree with the file written and with the strokes the pad sent. Returns the
// points' times, stroke after stroke.
std::vector<long long> expectFourFormats(const Bytes& bmpFile, const sim::Signature& signed_,
                                         LastSignature* function = orveka_last_signature) {
  const auto bmp = lastSignature(ORVEKA_SIGNATURE_BMP, function);
  const auto png = lastSignature(ORVEKA_SIGNATURE_PNG, function);
  const auto svg = lastSignature(ORVEKA_SIGNATURE_SVG, function);
  const auto json = lastSignature(ORVEKA_SIGNATURE_POINTS_JSON, function);
  if (!bmp || !png || !svg || !json) {
    ADD_FAILURE() << "a format is missing";
    return {};
  }
  EXPECT_EQ(*bmp, bmpFile);
  std::string why;
  const auto pixels = pngPixels(*png, &why);
  EXPECT_TRUE(pixels.has_value()) << why;
  if (pixels.has_value() && bmp->size() == SignBitmapWriter::kFileBytes) {
    EXPECT_EQ(Bytes(pixels->begin(), pixels->end()),
              Bytes(bmp->begin() + SignBitmapWriter::kPixelOffset, bmp->end()));
  }
  const auto drawn = svgStrokes(std::string(svg->begin(), svg->end()), &why);
  EXPECT_TRUE(drawn.has_value()) << why;
  if (drawn.has_value()) {
    EXPECT_EQ(*drawn, asSvgDraws(strokesOf(signed_)));
  }
  const auto points = jsonStrokes(std::string(json->begin(), json->end()), &why);
  EXPECT_TRUE(points.has_value()) << why;
  std::vector<long long> times;
  if (!points.has_value()) return times;
  EXPECT_EQ(withoutTimes(*points), strokesOf(signed_));
  for (const auto& stroke : *points) {
    for (const ReadPoint& p : stroke) times.push_back(p.time);
  }
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  return times;
}

TEST_F(SignCall, EachModelsSignatureComesInFourFormats) {
  struct Case {
    const char* model;
    const char* signature;
  };
  for (const Case& c :
       {Case{"PDX-5000", "initials"}, Case{"PDX-5020", "zigzag"}, Case{"PDX-IMG", "loop"}}) {
    SCOPED_TRACE(c.model);
    usePad(c.model);
    const sim::Signature signature = *sim::Signature::builtIn(c.signature);
    pad->customer().signs(signature);
    ASSERT_GT(call("50000"), 0);
    // The pad's own picture for the PDX-5000 and 5020, the one drawn from the strokes for the
    // PDX-IMG: both the simulator's picture of the strokes.
    EXPECT_EQ(bmpFile(), bmpOf(pad->lastSignaturePicture()));
    const auto times = expectFourFormats(bmpFile(), signature);
    // The pad starts sending points 300 ms after it took the sign start.
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.front(), 250);
  }
}

TEST_F(SignCall, SignCallAAndSignTestKeepTheirSignatureToo) {
  usePad("PDX-5020");
  const sim::Signature signature = *sim::Signature::builtIn("initials");
  pad->customer().signs(signature);
  ASSERT_GT(sign_callA(kSignPort, 38400, "0", out.serial.data(), out.signData.data(),
                       out.trailer.data(), bmpPath.c_str()),
            0);
  expectFourFormats(bmpFile(), signature);

  pad->customer().signs(signature);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(settings.root());
  const char record[10] = {'P', 'D', 'X', '-', '5', '0', '2', '0', 0, 0};
  const int length = SignTest(kSignPort, record);
  std::filesystem::current_path(cwd);
  ASSERT_GT(length, 0);
  expectFourFormats(fileBytes(settings.root() + "/outfile.bmp"), signature);
}

TEST_F(SignCall, ARetryVoidsTheStrokesBeforeIt) {
  const sim::Signature first = *sim::Signature::builtIn("zigzag");
  const sim::Signature second = *sim::Signature::builtIn("initials");
  pad->customer().signs(first).signs(second);
  // The signature stays with the thread that called: the operator acts from another one.
  auto operatorAtThePc = std::async(std::launch::async, [&] {
    EXPECT_TRUE(op.waitForWindow(kWindow));
    // Every pen frame of the first signature, its pen-ups included, then retry before the
    // pen-up timer (a second) confirms it.
    std::size_t frames = 0;
    for (const sim::Stroke& stroke : first.strokes()) frames += stroke.size() + 1;
    EXPECT_TRUE(pad->waitForSent(0xB1, frames).has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(
        op.post({ui::kWmCommand, static_cast<std::uintptr_t>(SignWindow::kRetryButton), 0}));
  });
  ASSERT_GT(call(), 0);
  operatorAtThePc.get();
  EXPECT_EQ(received(0xA7).size(), 2U);
  const auto times = expectFourFormats(bmpFile(), second);
  // Times count from the second sign start, not the first.
  ASSERT_FALSE(times.empty());
  EXPECT_LT(times.front(), 1000);
}

TEST_F(SignCall, NoSignatureAfterAFailedOrCancelledCallOrTheThreadsNextCall) {
  const sim::Signature signature = *sim::Signature::builtIn("initials");
  EXPECT_TRUE(noneInAnyFormat());
  const auto signedOnce = [&] {
    usePad("PDX-5000");
    pad->customer().signs(signature);
    ASSERT_GT(call(), 0);
    ASSERT_FALSE(noneInAnyFormat());
  };

  // The calls that leave it: the error line, the version, a cancel with nothing to cancel, and
  // any call on another thread.
  signedOnce();
  EXPECT_GE(orveka_last_error(nullptr, 0), 0);
  EXPECT_NE(orveka_version(), nullptr);
  EXPECT_EQ(orveka_cancel(), 0);
  bool otherThreadSawNone = false;
  std::thread([&] {
    otherThreadSawNone = noneInAnyFormat();
    EXPECT_EQ(set_signpad("PDX-5000\0"), ORVEKA_OK);
  }).join();
  EXPECT_TRUE(otherThreadSawNone);
  EXPECT_FALSE(noneInAnyFormat());

  struct Case {
    const char* name;
    std::function<void()> next;
  };
  const Case cases[] = {
      {"the next call of another export", [&] { EXPECT_EQ(set_signpad("PDX-5000\0"), ORVEKA_OK); }},
      {"a call refused for a null area",
       [&] { EXPECT_EQ(keypad_call(kSignPort, 38400, nullptr), -3); }},
      {"a signature cancelled in the window",
       [&] {
         pad->customer().signs(signature, 3000);
         auto operatorAtThePc = std::async(std::launch::async, [&] {
           EXPECT_TRUE(op.waitForWindow(kWindow));
           EXPECT_TRUE(op.pressKey(ui::kVkEscape));
         });
         EXPECT_EQ(call(), ORVEKA_CANCELLED);
       }},
      {"a signature whose sign data does not come",
       [&] {
         pad->customer().signs(signature);
         pad->on(kSignData).dropLine();
         EXPECT_LT(call(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signedOnce();
    c.next();
    EXPECT_TRUE(noneInAnyFormat());
  }
  EXPECT_EQ(orveka_last_signature(0, nullptr, 0), ORVEKA_REQUEST_FAILED);
  EXPECT_EQ(orveka_last_signature(ORVEKA_SIGNATURE_PNG, nullptr, -1), ORVEKA_REQUEST_FAILED);
}

// The library as the POS program loads it, headless: the pen-up timer confirms the signature.
TEST_F(SignCall, TheSharedLibraryKeepsTheSignatureForItsCaller) {
  ::setenv("ORVEKA_UI", "headless", 1);
  void* library = ::dlopen(ORVEKA_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  auto* signCall = reinterpret_cast<decltype(sign_call)*>(::dlsym(library, "sign_call"));
  auto* last = reinterpret_cast<LastSignature*>(::dlsym(library, "orveka_last_signature"));
  ASSERT_TRUE(signCall != nullptr && last != nullptr);
  usePad("PDX-5020");
  const sim::Signature signature = *sim::Signature::builtIn("initials");
  pad->customer().signs(signature);
  EXPECT_TRUE(noneInAnyFormat(last));
  ASSERT_GT(signCall(kSignPort, 38400, "0", out.serial.data(), out.signData.data(),
                     out.trailer.data(), bmpPath.c_str()),
            0);
  expectFourFormats(bmpFile(), signature, last);
  // The library in this program has none: each keeps its own.
  EXPECT_TRUE(noneInAnyFormat());
  ::dlclose(library);
}

}  // namespace
}  // namespace orveka::test
