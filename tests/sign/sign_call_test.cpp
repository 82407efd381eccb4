// sign_call, sign_callA and SignTest over the pad simulator: the sign start, the refusals, the
// whole capture with the pad's sign data, and the sign data made on the PC.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "settings/setting_names.h"
#include "sign/codec/sign_image_codec.h"
#include "sign/sign_call_fixture.h"
#include "sign/sign_exchange.h"
#include "sim/sign_data_answer.h"
#include "support/sign_keys.h"

namespace orveka::test {
namespace {

// Drives the exported signature calls against the simulated pad, with the test playing both the
// customer and the operator. A test case usually sets up a pad with usePad, scripts the customer
// or the pad's answers, makes the call, then compares the result, the output areas, the frames the
// pad received and the BMP file. call() runs on the test's own thread when the pen-up timer or a
// refusal ends it; start() runs it on another thread when the test must act on the open window.
// The fixture's settings, operator and output areas outlive the passes of a loop, while usePad
// replaces the pad and stores the model and keys again.
constexpr int kWindow = SignWindow::kTemplateId;

// Builds the expected start frame independently of the library: 3 bytes of code and zeros, 16 of
// key, 16 of amount line, then three 16-byte lines each led by 0x1C, so 3 + 16 + 16 + 3 * 17 = 86
// bytes.
Bytes signStartPayload(std::uint8_t code, const std::string& amount) {
  Bytes expected = {code, '0', '0'};
  // The key travels as its 16 hex digits in text, not as the 8 bytes they stand for.
  expected.insert(expected.end(), kTestSignKey, kTestSignKey + 16);
  // amountField pads with 10 minus the amount's length, an unsigned count, so the amount must have
  // at most ten characters.
  const Bytes amountLine = amountField(amount);
  expected.insert(expected.end(), amountLine.begin(), amountLine.end());
  for (const std::string& line :
       {toCp949("  서명해주세요  "), std::string(16, ' '), std::string(16, ' ')}) {
    expected.push_back(0x1C);
    expected.insert(expected.end(), line.begin(), line.end());
  }
  return expected;
}

TEST_F(SignCall, SignStartCarriesTheKeyTheAmountAndTheLines) {
  struct Case {
    const char* model;
    const char* amount;
    std::uint8_t code;
  };
  // Amounts of 1, 5 and 10 characters need 9, 5 and 0 spaces of padding, which covers both ends of
  // the field.
  for (const Case& c : {Case{"PDX-5000", "0", 0xA7}, Case{"PDX-5020", "12345", 0xA1},
                        Case{"PDX-IMG", "1234567890", 0xA1}}) {
    SCOPED_TRACE(c.model);
    usePad(c.model);
    // The call blocks while its window is open, so it runs on another thread and this one can
    // press Esc.
    auto result = start(c.amount);
    ASSERT_TRUE(op.waitForWindow(kWindow));
    const auto request = pad->waitForFrame(c.code);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->payload(), signStartPayload(c.code, c.amount));
    EXPECT_EQ(request->payload().size(), 86u);
    EXPECT_TRUE(op.pressKey(ui::kVkEscape));
    EXPECT_EQ(result.get(), -5);
    EXPECT_TRUE(out.untouched());
    // After a cancel the pad gets a closing device check, but neither a sign data request nor an
    // end code.
    EXPECT_EQ(receivedCodes(), (Bytes{kDeviceCheck, c.code, kDeviceCheck}));
  }
}

// Points that come while the library still waits for an objection to its sign start (a
// customer quick with the pen, or the calling thread held up after writing the request) are
// the signature's, not stray frames: all of them reach the window, its pen-up confirms.
TEST_F(SignCall, PointsBeforeTheSignStartCountsAsTakenAreTheSignatures) {
  // One frame a point, and two (the first of them dropped) on the other models.
  for (const char* model : {"PDX-5000", "PDX-5020"}) {
    SCOPED_TRACE(model);
    usePad(model);
    const sim::Signature signature = *sim::Signature::builtIn("zigzag");
    pad->customer().signs(signature, 0);
    auto result = start();
    // A lost pen-up would leave the window to its 25 s: the operator then cancels (-5).
    if (result.wait_for(std::chrono::seconds(4)) != std::future_status::ready) orveka_cancel();
    EXPECT_GT(result.get(), 0);
    EXPECT_EQ(bmpFile(), bmpOf(pad->lastSignaturePicture()));
    const SignCanvas canvas = theApp().sign.window().canvasSnapshot();
    int inkLeftOut = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) {
        if (canvas.ink(x, y) != sim::hasInk(signature.picture(), x, y)) ++inkLeftOut;
      }
    }
    EXPECT_EQ(inkLeftOut, 0);
  }
}

TEST_F(SignCall, SignStartThatThePadDoesNotTakeGivesMinus3) {
  struct Case {
    const char* name;
    std::function<void(sim::PadSimulator&)> script;
    std::size_t sends;
  };
  // An ACK or a NAK makes the library send the start again, up to three sends in all, while ESC
  // ends the attempt after one. A plain ACK therefore does not count as the pad taking the start.
  const Case cases[] = {
      {"ACK three times", [](sim::PadSimulator& p) { p.on(0xA7).ack().times(3); }, 3},
      {"NAK three times", [](sim::PadSimulator& p) { p.on(0xA7).nak(3); }, 3},
      {"ESC", [](sim::PadSimulator& p) { p.on(0xA7).esc(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh pad has no recorded frames, so the count of sends below belongs to this case alone.
    // The script must follow, since it acts on the new pad.
    usePad("PDX-5000");
    c.script(*pad);
    EXPECT_EQ(call(), -3);
    EXPECT_EQ(received(0xA7).size(), c.sends);
    EXPECT_TRUE(endedWithDeviceCheck());
    // The window opens only once the pad has taken the start, so the operator sees nothing here.
    EXPECT_EQ(op.windowsShown(), 0);
    EXPECT_TRUE(out.untouched());
  }
}

TEST_F(SignCall, RefusedBeforeAnythingReachesThePad) {
  const std::string keys = settings.keyFolder();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* amount;
    int result;
  };
  const Case cases[] = {
      {"amount of 11 characters", [] {}, "12345678901", -3},
      {"no amount", [] {}, nullptr, -3},
      {"no Sign-Key", [&] { std::filesystem::remove(keys + "/Sign-Key"); }, "0", -6},
      {"Sign-Key of 15 digits", [&] { settings.set(setting::kSignKey, "1F2E3D4C5B6A798"); }, "0",
       -6},
      {"lower-case Sign-MasterKey",
       [&] { settings.set(setting::kSignMasterKey, "a1b2c3d4e5f60718"); }, "0", -6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    usePad("PDX-5000");
    c.arrange();
    EXPECT_EQ(call(c.amount), c.result);
    EXPECT_TRUE(out.untouched());
    EXPECT_EQ(op.windowsShown(), 0);
    EXPECT_FALSE(pad->waitForFrame(kDeviceCheck, 1, std::chrono::milliseconds(200)).has_value());
  }
}

TEST_F(SignCall, WholeCaptureReturnsThePadsSignDataSerialTrailerAndPicture) {
  struct Case {
    const char* model;
    bool trailer;
    std::uint8_t start;
  };
  for (const Case& c : {Case{"PDX-5000", true, 0xA7}, Case{"PDX-5020", false, 0xA1}}) {
    SCOPED_TRACE(c.model);
    sim::SimOptions options;
    options.signTrailer = c.trailer;
    usePad(c.model, options);
    // Fresh marks for each model, so that the trailer and serial of the previous pass cannot
    // satisfy the checks.
    out = SignOutputs();
    const sim::Signature signature = *sim::Signature::builtIn("initials");
    pad->customer().signs(signature);
    // Starts at -1 so that a hook that did not run fails the comparison with 0 below, as an
    // enabled button would.
    std::atomic<int> okEnabledAtOpen{-1};
    op.onShow([&] { okEnabledAtOpen = op.enabled(ui::kIdOk) ? 1 : 0; });

    const int length = call("50000");

    const Bytes answer = lastSignDataAnswer();
    ASSERT_GT(answer.size(), 19u);
    // The answer holds its code at 0, the serial at 1 to 16, the length at 17 and 18 with the high
    // byte first, and the data from 19. Bytes 0x01 0x28 would give 256 + 40 = 296.
    const int stated = answer[17] << 8 | answer[18];
    EXPECT_GT(stated, 0);
    EXPECT_EQ(length, stated);
    EXPECT_EQ(out.signDataBytes(length), Bytes(answer.begin() + 19, answer.begin() + 19 + stated));
    EXPECT_EQ(out.serialText(), "SIM0000000000001");
    // Without a trailer from the pad the area is filled with 32 zeros, not left as the caller had
    // it.
    EXPECT_EQ(out.trailerBytes(), c.trailer ? sim::signTrailer() : Bytes(32, 0));
    EXPECT_TRUE(out.guardsIntact());
    EXPECT_EQ(bmpFile(), bmpOf(pad->lastSignaturePicture()));
    EXPECT_EQ(receivedCodes(), (Bytes{kDeviceCheck, c.start, kSignData, kEndCode, kDeviceCheck}));
    EXPECT_EQ(okEnabledAtOpen, 0);
    EXPECT_TRUE(theApp().sign.window().readerIdle());

    // The window showed the strokes as the pad drew them.
    const SignCanvas canvas = theApp().sign.window().canvasSnapshot();
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 128; ++x) {
        // ASSERT stops at the first differing pixel instead of reporting up to 8192 of them.
        ASSERT_EQ(canvas.ink(x, y), sim::hasInk(pad->lastSignaturePicture(), x, y))
            << x << "," << y;
      }
    }
    // Confirmed by the pen-up timer: one second after the last pen-up.
    const auto sent = pad->sent();
    // Searches backwards for the last pen frame, which is the one that started the timer. Both
    // iterators must come from the one copy held in sent.
    const auto lastPen = std::find_if(sent.rbegin(), sent.rend(),
                                      [](const sim::RecordedFrame& f) { return f.isPen(); });
    const auto request = pad->waitForFrame(kSignData);
    ASSERT_TRUE(lastPen != sent.rend() && request.has_value());
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(request->startedAt - lastPen->at);
    // The lower bound shows that the timer was not cut short; the upper one leaves 400 ms for
    // scheduling and the line.
    EXPECT_GE(waited.count(), 1000);
    EXPECT_LT(waited.count(), 1400);
  }
}

TEST_F(SignCall, PdxImgInModeZeroMakesTheSignDataFromTheWindowsPicture) {
  usePad("PDX-IMG");
  // Differs from the simulator's own serial, so the value in the output area can only have come
  // from the settings.
  settings.set(setting::kSerialNo, "STORED0000000009");
  pad->customer().signs(*sim::Signature::builtIn("loop"));

  const int length = call();

  ASSERT_GT(length, 0);
  // The data is encrypted in 8-byte DES blocks, so its length is a multiple of 8.
  EXPECT_EQ(length % 8, 0);
  EXPECT_EQ(received(kSignData).size(), 0u);
  EXPECT_EQ(out.serialText(), "STORED0000000009");
  EXPECT_EQ(out.trailerBytes(), Bytes(32, 0));
  EXPECT_TRUE(out.guardsIntact());

  // Decrypted under the encryption working key, the sign data is a frame of the drawn picture.
  const Bytes plain = desEcbDecrypt(out.signDataBytes(length), true);
  SignImageCodec codec;
  SignPageImage picture{};
  // A page of 128 x 64 pixels at one bit each takes 8192 / 8 = 1024 bytes, the size a full decode
  // returns.
  ASSERT_EQ(codec.decode(plain.data(), static_cast<std::int32_t>(plain.size()), picture), 1024);
  EXPECT_EQ(bmpFile(), bmpOf(picture));
  EXPECT_EQ(picture, pad->lastSignaturePicture());
  EXPECT_TRUE(endedWithDeviceCheck());
}

TEST_F(SignCall, PdxImgConfirmedBlankGivesTheBlankFramesTwoBlocks) {
  usePad("PDX-IMG");
  // No customer signs, so no pen-up timer would end this call; the posted command has to.
  auto result = start();
  ASSERT_TRUE(op.waitForWindow(kWindow));
  // Another window of the POS program presses the (still disabled) confirm button.
  EXPECT_TRUE(op.post({ui::kWmCommand, static_cast<std::uintptr_t>(ui::kIdOk), 0}));
  EXPECT_EQ(result.get(), 16);
  const Bytes plain = desEcbDecrypt(out.signDataBytes(16), true);
  EXPECT_EQ(plain, (Bytes{0x00, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(bmpFile(), bmpOf(SignPageImage{}));
}

// Needs no pad. The length of 77 and the 0x5A fill are marks that show a failed build leaves both
// outputs alone.
TEST(SignDataBuilder, WithoutACapturedPictureFails) {
  std::uint16_t length = 77;
  std::array<std::uint8_t, 1536> data{};
  data.fill(0x5A);
  SignDataCipher cipher =
      sim::signDataCipher(sim::SignKeySettings(test::kTestSignKey, test::kTestSignMasterKey));
  EXPECT_FALSE(buildSignData(std::nullopt, cipher, &length, data.data()));
  EXPECT_EQ(length, 77);
  EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::uint8_t b) { return b == 0x5A; }));
}

TEST_F(SignCall, SignTestStoresModelModeAndSerialAndWritesOutfile) {
  usePad("PDX-5020");
  // Empties the model that usePad stored, so that the value read back below must come from the
  // record given to SignTest.
  settings.set(setting::kModel, "");
  pad->customer().signs(*sim::Signature::builtIn("zigzag"));
  const auto cwd = std::filesystem::current_path();
  // SignTest takes no picture path and writes outfile.bmp into the current folder. That folder
  // belongs to the whole process, so it is put back before any ASSERT can leave the test early.
  std::filesystem::current_path(settings.root());
  const char record[10] = {'P', 'D', 'X', '-', '5', '0', '2', '0', 0, 0};

  const int length = SignTest(kSignPort, record);

  std::filesystem::current_path(cwd);
  EXPECT_GT(length, 0);
  std::string value;
  ASSERT_TRUE(settings.get(setting::kModel, &value));
  // All ten bytes of the record are stored, the two trailing zero bytes included.
  EXPECT_EQ(value, std::string(record, 10));
  ASSERT_TRUE(settings.get(setting::kSignMode, &value));
  EXPECT_EQ(value, "1");
  ASSERT_TRUE(settings.get(setting::kSerialNo, &value));
  EXPECT_EQ(value, "SIM0000000000001");
  EXPECT_EQ(fileBytes(settings.root() + "/outfile.bmp"), bmpOf(pad->lastSignaturePicture()));
}

TEST_F(SignCall, AModeOtherThanZeroOrOneFetchesNothingAndReturnsZero) {
  // A mode of "2" was read earlier; New-Sign can be neither written nor read now, so the call
  // runs with no mode at all, never with the earlier call's.
  settings.set(setting::kSignMode, "2");
  // Loads '2' into the application's memory. This must happen before the file is replaced below,
  // or there would be no earlier mode to leak into the call.
  ASSERT_TRUE(theApp().settings.readSignSettings());
  ASSERT_EQ(theApp().settings.signMode(), '2');
  const std::string modeFile = settings.keyFolder() + "/" + setting::kSignMode;
  std::filesystem::remove(modeFile);
  std::filesystem::create_directory(modeFile);
  // The inner folder keeps the outer one from being empty, so a plain remove cannot clear the way
  // for a new file.
  std::filesystem::create_directory(modeFile + "/keep");
  pad->customer().signs(*sim::Signature::builtIn("zigzag"));

  EXPECT_EQ(sign_callA(kSignPort, 38400, "0", out.serial.data(), out.signData.data(),
                       out.trailer.data(), bmpPath.c_str()),
            0);
  EXPECT_EQ(theApp().settings.signMode(), '\0');
  EXPECT_EQ(received(kSignData).size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(bmpPath));
  EXPECT_EQ(out.trailerBytes(), Bytes(32, 0));
  EXPECT_TRUE(endedWithDeviceCheck());
}

// A call that writes no new picture leaves no earlier one at its path to be taken for this
// signature; its result stays what the exchange gives.
TEST_F(SignCall, NoNewPictureLeavesNoEarlierFileAtThePath) {
  // Builds a 0xB2 answer in the layout the library reads, with a chosen length. For 13 the length
  // bytes are 0x00 0x0D and the whole answer is 1 + 16 + 2 + 13 + 1 = 33 bytes; 13 is not a
  // multiple of the 8-byte block.
  const auto signDataOfLength = [](std::size_t length) {
    Bytes answer = {0xB2};
    const std::string serial = "SIM0000000000001";
    answer.insert(answer.end(), serial.begin(), serial.end());
    answer.push_back(static_cast<std::uint8_t>(length >> 8));
    answer.push_back(static_cast<std::uint8_t>(length & 0xFF));
    answer.insert(answer.end(), length, 0x5A);
    answer.push_back(0x00);
    return answer;
  };
  struct Case {
    const char* name;
    std::function<void()> script;
    int windows;  // windows the operator sees before pressing Esc (0: none)
    int result;
  } cases[] = {
      {"sign data of length 0",
       [&] {
         pad->customer().signs(*sim::Signature::builtIn("initials"));
         pad->on(kSignData).withPayload(signDataOfLength(0));
       },
       0, 0},
      {"sign data of length 13: a bad answer, the signature starts over",
       [&] {
         pad->customer().signs(*sim::Signature::builtIn("initials"));
         pad->on(kSignData).withPayload(signDataOfLength(13));
       },
       2, ORVEKA_CANCELLED},
      {"the window cancelled", [] {}, 1, ORVEKA_CANCELLED},
      {"no sign data key", [&] { std::filesystem::remove(settings.keyFolder() + "/Sign-Key"); }, 0,
       ORVEKA_NOT_CONFIGURED},
      {"no pad model", [&] { std::filesystem::remove(settings.keyFolder() + "/Sign-Model"); }, 0,
       ORVEKA_NOT_CONFIGURED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    usePad("PDX-5000");
    {
      // The enclosing block closes the stream, so the old picture is fully on disk before the call
      // starts.
      std::ofstream earlier(bmpPath, std::ios::binary);
      earlier << "the earlier customer's signature";
    }
    c.script();
    // The operator's count runs on across the cases, so only the difference from here tells how
    // many windows this call opened.
    const int shownBefore = op.windowsShown();
    auto result = start("5000");
    if (c.windows > 0) {
      const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      // Counting matters for the case that starts over: waiting just for a window could find the
      // first one, and Esc would then cancel before the bad answer was met.
      while (op.windowsShown() < shownBefore + c.windows &&
             std::chrono::steady_clock::now() < waitUntil) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ASSERT_TRUE(op.waitForWindow(kWindow));
      EXPECT_TRUE(op.pressKey(ui::kVkEscape));
    }
    EXPECT_EQ(result.get(), c.result);
    EXPECT_FALSE(std::filesystem::exists(bmpPath));
  }
}

// The call made as an ordinary user (only this thread's file access changes, so the pad
// simulator keeps running as it was): the settings and the pad's line are that user's.
class AsOrdinaryUser {
 public:
  static constexpr uid_t kUser = 65534;
  AsOrdinaryUser(const std::string& settingsRoot, const std::string& device) {
    // The iterator does not yield the root folder itself, which is changed separately below.
    // lchown changes a link rather than the file it points to.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(settingsRoot)) {
      if (::lchown(entry.path().c_str(), kUser, kUser) != 0) ok_ = false;
    }
    // Ownership has to change before the switch of user: on Linux, setfsuid to an ordinary user
    // takes the thread's right to chown away.
    ok_ = ok_ && ::chown(settingsRoot.c_str(), kUser, kUser) == 0 &&
          ::chown(device.c_str(), kUser, kUser) == 0;
    ::setfsgid(kUser);
    ::setfsuid(kUser);
  }
  // Returns the thread to root, which the test must have been running as. This also happens when
  // an ASSERT leaves the scope early.
  ~AsOrdinaryUser() {
    ::setfsuid(0);
    ::setfsgid(0);
  }
  // The end of a copy's life would give root back while the first object was still in use.
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = true;
};

// A shared folder with the sticky bit holds the earlier customer's picture, made by another
// user: the new picture is written into that file when it may be written; when it can be
// neither written, replaced nor removed, the call still returns the sign data but the error
// line says that the file at the path is not this signature.
TEST_F(SignCall, AnotherUsersPictureInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  // mkdtemp writes the generated name into this array, so it cannot be a const literal.
  char pattern[] = "/tmp/orveka-shared-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string shared = pattern;
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  bmpPath = shared + "/sign.bmp";
  const std::string earlier = "the earlier customer's signature";
  struct Case {
    mode_t mode;
    bool written;
  };
  // With 0666 the ordinary user may write into the file of user 1234; with 0644 only its owner
  // may.
  for (const Case& c : {Case{0666, true}, Case{0644, false}}) {
    SCOPED_TRACE(c.mode);
    usePad("PDX-5000");
    std::ofstream(bmpPath, std::ios::binary) << earlier;
    ASSERT_EQ(::chown(bmpPath.c_str(), 1234, 1234), 0);
    ASSERT_EQ(::chmod(bmpPath.c_str(), c.mode), 0);
    pad->customer().signs(*sim::Signature::builtIn("initials"));
    int length = 0;
    std::string line(512, '\0');
    {
      const AsOrdinaryUser user(settings.root(), pad->devicePath());
      ASSERT_TRUE(user.ok());
      // Uses call() and not start(), since the changed file access belongs to this thread.
      length = call("5000");
      // Cuts the buffer to the length returned, with a negative result taken as empty, so that the
      // line can be compared as text.
      line.resize(static_cast<std::size_t>(
          std::max(0, orveka_last_error(line.data(), static_cast<int>(line.size())))));
    }
    EXPECT_GT(length, 0);
    if (c.written) {
      EXPECT_EQ(bmpFile(), bmpOf(pad->lastSignaturePicture()));
      EXPECT_EQ(line, "");
    } else {
      EXPECT_EQ(bmpFile(), Bytes(earlier.begin(), earlier.end()));
      EXPECT_NE(line.find("not this signature"), std::string::npos) << line;
    }
    // Exactly one entry means that no temporary file of a failed replacement stays behind in the
    // shared folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), {}), 1);
  }
  std::filesystem::remove_all(shared);
}

}  // namespace
}  // namespace orveka::test
