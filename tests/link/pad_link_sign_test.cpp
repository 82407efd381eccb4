#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "base/key_value.h"
#include "link/pad_link.h"
#include "settings/key_setting.h"
#include "settings/port_resolution.h"
#include "settings/setting_names.h"
#include "settings/settings_store.h"
#include "sign/sign_requests.h"
#include "support/pty_pair.h"

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// A frame is 0x02, a two-byte length, the payload, an end byte and a check byte, hence the 5 extra
// bytes. The buffer is then cut to the size encodeFrame returns.
Bytes frameOf(const Bytes& payload) {
  Bytes out(payload.size() + 5);
  out.resize(encodeFrame(payload, out));
  return out;
}

// Drops the 3 header bytes and the 2 closing ones unchecked, so the frame must hold at least 5
// bytes.
Bytes payloadOf(const Bytes& frame) {
  return Bytes(frame.begin() + 3, frame.end() - 2);
}

// Index 0 is the code, 1 to 16 the serial 'A' to 'P', 17 and 18 the length with its high byte
// first; then come the data, one extra byte and, if wanted, 32 trailer bytes 0x40 to 0x5F. Data
// byte i is i * 7 cut to 8 bits: byte 37 is 259 - 256 = 3.
Bytes signDataAnswer(std::size_t length, bool withTrailer, std::uint8_t extra = 0x00) {
  Bytes p = {0xB2};
  for (int i = 0; i < 16; ++i) p.push_back(static_cast<std::uint8_t>('A' + i));
  p.push_back(static_cast<std::uint8_t>(length >> 8));
  p.push_back(static_cast<std::uint8_t>(length));
  for (std::size_t i = 0; i < length; ++i) p.push_back(static_cast<std::uint8_t>(i * 7));
  p.push_back(extra);
  if (withTrailer) {
    for (int i = 0; i < 32; ++i) p.push_back(static_cast<std::uint8_t>(0x40 + i));
  }
  return frameOf(p);
}

class SignRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port has to be stored before useModel, which opens the link on it.
    settings_.setPort(5, pty_.devicePath());
    settings_.set("Sign-Key", "0123456789ABCDEF");
    useModel("PDX-5000");
    ASSERT_TRUE(loadKeyValue(platformSettings(), setting::kSignKey, key_));
  }
  // The model goes to the link with the port, as every export hands it over: the link is
  // opened again on it.
  void useModel(const char* model) {
    settings_.setModel(model);
    store_.checkModel();
    // An open link refuses a second open, so it is closed first; the call from SetUp closes a link
    // that was not open yet.
    link_.close();
    ASSERT_EQ(link_.open(padPort(store_, 5), 38400), LinkStatus::Ok);
  }
  // Reads one frame the library sent (header first, then the rest by its length).
  Bytes nextFrame(int maxMs = 3000) {
    Bytes head = pty_.readExactly(3, maxMs);
    if (head.size() < 3) return {};
    // The length counts the payload and the end byte, so the check byte is the one more to read.
    // An ACK frame, 02 00 02 06 03 07, states 2 and leaves 3 bytes after the header.
    const Bytes rest = pty_.readExactly((std::size_t{head[1]} << 8 | head[2]) + 1, 1000);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  }

  // Members are destroyed in reverse order, so link_ goes while the pseudo-terminal and the
  // settings still exist.
  test::TempSettings settings_;
  test::PtyPair pty_;
  SettingsStore store_{platformSettings()};
  KeyValue key_;
  PadLink link_;
};

TEST_F(SignRequests, SignStartCarriesTheKeyAndFourLines) {
  struct Case {
    const char* model;
    std::uint8_t command;
  } cases[] = {{"PDX-5000", 0xA7}, {"PDX-5020", 0xA1}, {"PDX-IMG", 0xA1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    useModel(c.model);
    // No pad thread is needed: silence after the request counts as success, and the frame waits in
    // the pseudo-terminal until it is read below.
    EXPECT_EQ(requestSignStart(link_, key_, "0123456789ABCDEFGH", "short", "", nullptr),
              LinkStatus::Ok);
    const Bytes sent = payloadOf(nextFrame());
    Bytes expected = {c.command, '0', '0'};
    // The first line follows the key without a separator, and 0x1C stands before the other three.
    // Each line fills 16 bytes, cut or padded with zeros, and an empty or null line is all zeros:
    // 3 + 16 + 16 + 3 * 17 = 86 bytes.
    const std::string text = std::string("0123456789ABCDEF") + "0123456789ABCDEF" + '\x1C' +
                             std::string("short\0\0\0\0\0\0\0\0\0\0\0", 16) + '\x1C' +
                             std::string(16, '\0') + '\x1C' + std::string(16, '\0');
    expected.insert(expected.end(), text.begin(), text.end());
    EXPECT_EQ(sent, expected);
  }
}

TEST_F(SignRequests, SignStartAnswers) {
  // An ACK makes the call send its request again, up to three sends, while silence ends it with
  // Ok. An empty answer is a pad that reads the request and says nothing.
  struct Case {
    const char* name;
    std::vector<Bytes> answers;
    LinkStatus status;
    int sends;
  } cases[] = {
      {"ESC", {frameOf({0x1B})}, LinkStatus::CancelledOnPad, 1},
      {"ACK three times",
       {frameOf({0x06}), frameOf({0x06}), frameOf({0x06})},
       LinkStatus::BadFrame,
       3},
      {"ACK then silence", {frameOf({0x06}), {}}, LinkStatus::Ok, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pad = std::async(std::launch::async, [&] {
      int sends = 0;
      for (const Bytes& answer : c.answers) {
        if (nextFrame().empty()) break;
        ++sends;
        if (!answer.empty()) pty_.write(answer);
      }
      // Looks a little longer for a request beyond the scripted ones, which would push the count
      // above the table's.
      if (!nextFrame(400).empty()) ++sends;
      return sends;
    });
    EXPECT_EQ(requestSignStart(link_, key_, "a", "b", "c", "d"), c.status);
    EXPECT_EQ(pad.get(), c.sends);
  }
}

TEST_F(SignRequests, SignDataAnswers) {
  const Bytes endCode = frameOf({0x04});
  const Bytes request = frameOf({0xA2});
  // 1544 is 8 * 193, so that case can only be turned down for its size, not for a remainder. In
  // this table a cancel on the pad is the one outcome without an end code; the other failures
  // still send it.
  struct Case {
    const char* name;
    std::vector<Bytes> answers;  // one per request the pad sees
    LinkStatus status;
    std::size_t length;
    bool trailer;
    bool endCodeSent;
  } cases[] = {
      {"trailer", {signDataAnswer(304, true)}, LinkStatus::Ok, 304, true, true},
      {"no trailer", {signDataAnswer(304, false, 0x03)}, LinkStatus::Ok, 304, false, true},
      {"no sign data", {signDataAnswer(0, false)}, LinkStatus::Ok, 0, false, true},
      {"ETX where the trailer starts",
       {signDataAnswer(40, true, 0x00)},
       LinkStatus::Ok,
       40,
       true,
       true},
      {"NAK, then the answer",
       {frameOf({0x15}), signDataAnswer(8, true)},
       LinkStatus::Ok,
       8,
       true,
       true},
      {"ESC: no end code", {frameOf({0x1B})}, LinkStatus::CancelledOnPad, 0, false, false},
      {"three NAKs",
       {frameOf({0x15}), frameOf({0x15}), frameOf({0x15})},
       LinkStatus::BadFrame,
       0,
       false,
       true},
      {"another code", {frameOf({0xB3, '0', '0'})}, LinkStatus::BadFrame, 0, false, true},
      {"length beyond 1536", {signDataAnswer(1544, false)}, LinkStatus::BadFrame, 0, false, true},
      // The pad's cipher works in 8-byte blocks: no other length is its sign data.
      {"length not a multiple of 8",
       {signDataAnswer(13, true)},
       LinkStatus::BadFrame,
       0,
       false,
       true},
      {"length 300", {signDataAnswer(300, true)}, LinkStatus::BadFrame, 0, false, true},
  };
  // A stated length longer than the frame that carries it.
  Bytes lying = payloadOf(signDataAnswer(100, false));
  // Index 17 is the high length byte: 100 is 0x0064 and becomes 0x0164, though the payload has
  // only 120 bytes.
  lying[17] = 0x01;  // 356 bytes claimed
  // Framing the changed payload anew gives it a matching check byte, so the frame itself is well
  // formed.
  const Bytes lyingFrame = frameOf(lying);

  auto run = [&](const char* name, const std::vector<Bytes>& answers, LinkStatus status,
                 std::size_t length, bool trailer, bool endCodeSent) {
    SCOPED_TRACE(name);
    auto pad = std::async(std::launch::async, [&] {
      bool ok = true;
      for (const Bytes& answer : answers) {
        // After a wrong request ok stays false and reading stops, but the remaining answers are
        // still written.
        ok = ok && nextFrame() == request;
        pty_.write(answer);
      }
      return ok && (nextFrame(500) == endCode) == endCodeSent;
    });
    std::uint8_t serial[16] = {};
    std::uint16_t got = 0;
    // The 0xEE fill shows which bytes stay untouched: data[length] must still hold it, so a
    // successful case needs a length below 1536.
    std::vector<std::uint8_t> data(1536, 0xEE);
    std::uint8_t trailerOut[32] = {};
    EXPECT_EQ(requestSignData(link_, serial, &got, data.data(), trailerOut), status);
    EXPECT_TRUE(pad.get());
    // After a failure the output buffers are not looked at.
    if (status != LinkStatus::Ok) return;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(serial), 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(got, length);
    for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(data[i], static_cast<std::uint8_t>(i * 7));
    EXPECT_EQ(data[length], 0xEE);
    EXPECT_EQ(trailerOut[0], trailer ? 0x40 : 0x00);
    EXPECT_EQ(trailerOut[31], trailer ? 0x40 + 31 : 0x00);
  };
  for (const Case& c : cases) run(c.name, c.answers, c.status, c.length, c.trailer, c.endCodeSent);
  run("lying length", {lyingFrame}, LinkStatus::BadFrame, 0, false, true);
}

TEST_F(SignRequests, SignDataNeedsAnOpenLink) {
  link_.close();
  std::uint8_t serial[16], trailer[32], data[1536];
  std::uint16_t length = 0;
  EXPECT_EQ(requestSignData(link_, serial, &length, data, trailer), LinkStatus::NotOpen);
}

TEST_F(SignRequests, PenEvents) {
  const auto pen = encodePenFrame(0xB1, 12, 34);
  const auto alt = encodePenFrame(0xB7, 56, 7);
  std::uint8_t x = 0, y = 0;
  pty_.write(Bytes(pen.begin(), pen.end()));
  EXPECT_EQ(readPenEvent(link_, &x, &y), LinkStatus::Ok);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);
  useModel("PDX-5020");  // the first of each pair is dropped
  pty_.write(Bytes(pen.begin(), pen.end()));
  pty_.write(Bytes(alt.begin(), alt.end()));
  EXPECT_EQ(readPenEvent(link_, &x, &y), LinkStatus::Ok);
  EXPECT_EQ(x, 56);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(readPenEvent(link_, &x, &y), LinkStatus::Timeout);
}

}  // namespace
}  // namespace orveka
