// orveka_last_error: the reason for the last failing call on a thread, naming what failed and
// never a setting's value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"

namespace orveka::test {
namespace {

// Comparing the returned length with the text holds as long as the reason fits in 511 bytes,
// because the function reports the full length even when it cuts the copy.
std::string lastError() {
  char text[512] = {};
  const int length = orveka_last_error(text, sizeof text);
  EXPECT_EQ(length, static_cast<int>(std::string(text).size()));
  return text;
}

TEST(LastError, SettingsFailuresNameTheSettingNeverItsValue) {
  struct Case {
    const char* name;
    // There are three states: nullptr leaves the settings empty, an empty name stores just the
    // model and the sign keys, and a real name is then written over that base.
    const char* setting;  // written before the call (with its value); nullptr: nothing
    std::string value;
    // A plain function pointer, so the lambdas in the table may capture nothing. That is why the
    // buffers below are static.
    int (*call)();
    const char* text;
  };
  static char out[2048];
  static unsigned char data[1536];
  const auto pin = [] { return pin_call("5000", 5, 38400, out); };
  const auto sign = [] {
    // The trailer shares the data buffer from byte 1000 on, which leaves 536 bytes for it.
    return sign_call(5, 38400, "5000", out, data, data + 1000, "/nonexistent/x.bmp");
  };
  const Case cases[] = {
      {"no model", nullptr, "", [] { return keypad_call(5, 38400, out); },
       "no pad model is configured: Sign-Model is not set"},
      {"model too long", "Sign-Model", "PDX-5000-LONG", [] { return keypad_call(5, 38400, out); },
       "no pad model is configured: Sign-Model is 13 bytes long, at most 10 fit"},
      {"no PIN key", "", "", pin, "Pin-Key is not set"},
      {"PIN key one digit short", "Pin-Key", "0123456789ABCDE", pin,
       "Pin-Key is malformed: 15 hexadecimal digits, 16 expected"},
      {"PIN key in lower case", "Pin-Key", "0123456789abcdef", pin,
       "Pin-Key is malformed: lower-case hexadecimal digits, upper case (0-9, A-F) expected"},
      {"PIN key with other characters", "Pin-Key", "0123456789ABCDEG", pin,
       "Pin-Key is malformed: characters other than hexadecimal digits (0-9, A-F)"},
      {"PIN key far too long", "Pin-Key", std::string(40, 'A'), pin,
       "Pin-Key is malformed: 40 bytes, 16 hexadecimal digits expected"},
      {"no sign key", "Sign-Key", "", sign,
       "Sign-Key is malformed: 0 hexadecimal digits, 16 expected"},
      {"no master key", "Sign-MasterKey", "12345678", sign,
       "Sign-MasterKey is malformed: 8 hexadecimal digits, 16 expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New settings for each case, so a value stored by one cannot decide the result of the next.
    TempSettings settings;
    if (c.setting != nullptr) {
      settings.setModel("PDX-5000");
      storeTestSignKeys(settings);
      if (c.setting[0] != '\0') settings.set(c.setting, c.value);
    }
    EXPECT_EQ(c.call(), ORVEKA_NOT_CONFIGURED);
    // The whole text is compared, so a key that slipped into the message would fail the test. The
    // lengths are those of the stored values: "PDX-5000-LONG" is 13 bytes, and the empty Sign-Key
    // counts as 0 digits, not as unset.
    EXPECT_EQ(lastError(), c.text);
  }
}

TEST(LastError, PortAndDeviceCheckFailuresNameThePortAndWhatThePadDid) {
  TempSettings settings;
  settings.setModel("PDX-5000");
  char out[64] = {};
  settings.setPort(5, "/nonexistent/ttyUSB0");
  EXPECT_EQ(keypad_call(5, 38400, out), ORVEKA_PORT_FAILED);
  EXPECT_EQ(lastError(),
            "COM5 (/nonexistent/ttyUSB0): cannot open: No such file or directory: no such device "
            "(is the pad or its adapter plugged in?)");

  sim::PadSimulator pad;
  settings.setPort(5, pad.devicePath());
  // The simulator's device path can differ from run to run, so the expected prefix is built from
  // it.
  const std::string port = "COM5 (" + pad.devicePath() + "): ";
  // Silence ends the check after one try, while the NAK case below is tried three times before it
  // fails with the same result code. Only the reason text tells them apart.
  pad.on(0xA0).silent();
  EXPECT_EQ(keypad_call(5, 38400, out), ORVEKA_DEVICE_CHECK_FAILED);
  EXPECT_EQ(lastError(),
            port + "the pad did not answer the device check (1 try: no answer within 1 s)");
  pad.on(0xA0).nak(3);
  EXPECT_EQ(keypad_call(5, 38400, out), ORVEKA_DEVICE_CHECK_FAILED);
  EXPECT_EQ(lastError(), port + "the pad did not pass the device check (3 tries: NAK, NAK, NAK)");
  pad.on(0xA0).esc();
  EXPECT_EQ(EbTermInstal(5, 38400, "1", out), ORVEKA_DEVICE_CHECK_FAILED);
  EXPECT_EQ(lastError(), port + "the device check was cancelled on the pad (ESC)");
}

TEST(LastError, CopiesAreBoundedAndCutAtACharacter) {
  TempSettings settings;
  settings.setModel("PDX-5000");
  // A device path with Hangul in it: three bytes a character in UTF-8.
  settings.setPort(5, "/nonexistent/\xEC\x84\x9C\xEB\xAA\x85");
  char out[64] = {};
  ASSERT_EQ(keypad_call(5, 38400, out), ORVEKA_PORT_FAILED);
  const std::string whole = lastError();
  const int length = static_cast<int>(whole.size());
  // The length without the closing zero, so a caller can ask for it first and then provide that
  // many bytes plus one.
  EXPECT_EQ(orveka_last_error(nullptr, 0), length);
  char one[1] = {'x'};
  EXPECT_EQ(orveka_last_error(one, 1), length);
  EXPECT_EQ(one[0], '\0');
  // "COM5 (/nonexistent/" is 19 bytes; a room of 21 would split the first Hangul character.
  char cut[23];
  // Filling with x makes a byte written beyond the given room visible.
  std::memset(cut, 'x', sizeof cut);
  // Of 21 bytes one is for the closing zero, which leaves 20: the 19 of the path and one byte of a
  // three-byte character. That lone byte is dropped and the text ends after 19.
  EXPECT_EQ(orveka_last_error(cut, 21), length);
  EXPECT_STREQ(cut, "COM5 (/nonexistent/");
  EXPECT_EQ(cut[21], 'x');  // nothing past the room given
  // 23 bytes leave 22 for text, exactly 19 + 3, so the first Hangul character fits whole and the
  // second is left out.
  EXPECT_EQ(orveka_last_error(cut, 23), length);
  EXPECT_STREQ(cut, "COM5 (/nonexistent/\xEC\x84\x9C");
}

TEST(LastError, EachThreadHasItsOwnAndASuccessEmptiesIt) {
  TempSettings settings;
  char out[64] = {};
  ASSERT_EQ(keypad_call(5, 38400, out), ORVEKA_NOT_CONFIGURED);
  std::string otherThread = "unset";
  // Joined at once, so otherThread is complete before it is read. The new thread has made no
  // failing call, and its reason is empty although this thread has one.
  std::thread([&] { otherThread = lastError(); }).join();
  EXPECT_EQ(otherThread, "");
  EXPECT_EQ(lastError(), "no pad model is configured: Sign-Model is not set");
  EXPECT_EQ(orveka_cancel(), 0);  // neither cancel nor the query changes it
  EXPECT_NE(lastError(), "");
  // The successful call clears the reason, so a program must fetch it before its next call on the
  // same thread.
  EXPECT_EQ(set_signpad("PDX-5000"), ORVEKA_OK);
  EXPECT_EQ(orveka_last_error(out, sizeof out), 0);
  EXPECT_STREQ(out, "");
}

}  // namespace
}  // namespace orveka::test
