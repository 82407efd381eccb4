// The entry and PIN answer readers on a real pseudo-terminal: what they take from the pad.
#include <gtest/gtest.h>

#include "keypad/entry_requests.h"
#include "settings/port_resolution.h"
#include "settings/settings_backend.h"
#include "settings/settings_store.h"
#include "support/pty_pair.h"
#include "support/scripted_pad.h"

namespace orveka::test {
namespace {

// Each test writes raw reply frames into one end of a pseudo-terminal and lets readEntryReply or
// readPinReply take them through a PadLink opened on the other end. The constructor stores the
// device path as port 3 before padPort looks that port up, so the order of its lines matters.
// Cases in one test share the same open line, so each must use up its own frames. What the reader
// sends back is read from the same pseudo-terminal and compared with a NAK frame.
class AnswerReader : public ::testing::Test {
 protected:
  AnswerReader() : store(platformSettings()) {
    settings.setPort(3, pty.devicePath());
    EXPECT_EQ(link.open(padPort(store, 3), 38400), LinkStatus::Ok);
  }

  // Frames the library sent back (NAKs), counted by their reply code.
  std::size_t naksSent() const {
    // The loop steps by whole NAK frames, so the count holds only while the bytes sent back are
    // frames of that size; one of another length would shift the rest out of step. No bytes back
    // gives 0.
    const Bytes back = pty.readUntilQuiet(30);
    const Bytes nak = frameBytes({0x15});
    std::size_t count = 0;
    for (std::size_t i = 0; i + nak.size() <= back.size(); i += nak.size()) {
      count += std::equal(nak.begin(), nak.end(), back.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return count;
  }

  TempSettings settings;
  PtyPair pty;
  SettingsStore store;
  PadLink link;
};

Bytes withData(Bytes head, const std::string& data) {
  head.insert(head.end(), data.begin(), data.end());
  return head;
}

TEST_F(AnswerReader, EntryAnswers) {
  Bytes bad = frameBytes(entryAnswer("1"));
  // The last byte is the check byte. Flipping one bit leaves start, length and end marker intact,
  // so the reader still finds the end of the frame and rejects it there.
  bad.back() ^= 0x01;
  struct Case {
    const char* name;
    std::vector<Bytes> wire;
    LinkStatus status;
    std::string data;
    // This is the length the pad stated, not the number of bytes kept: 60 stated with 50 kept
    // still reports 60.
    std::uint8_t length;
    std::size_t naks;
  };
  // Only frames with a broken check byte cost a NAK. A sound frame with an unexpected reply code
  // or without length digits ends as BadFrame with 0 NAKs, while the third broken frame in a row
  // ends the read.
  const Case cases[] = {
      {"number", {frameBytes(entryAnswer("12345"))}, LinkStatus::Ok, "12345", 5, 0},
      {"length 00", {frameBytes(entryAnswer(""))}, LinkStatus::Ok, "", 0, 0},
      {"60 bytes stated and sent: cut to 50",
       {frameBytes(withData({0xB3, '6', '0'}, std::string(60, 'n')))},
       LinkStatus::Ok,
       std::string(50, 'n'),
       60,
       0},
      {"10 stated, 3 sent: only what came",
       {frameBytes(withData({0xB3, '1', '0'}, "abc"))},
       LinkStatus::Ok,
       "abc",
       10,
       0},
      {"no length digits", {frameBytes({0xB3})}, LinkStatus::BadFrame, "", 0, 0},
      {"the pad gave up", {frameBytes({0x04})}, LinkStatus::PadEnded, "", 0, 0},
      {"another reply", {frameBytes({0x1B})}, LinkStatus::BadFrame, "", 0, 0},
      {"bad, then good", {bad, frameBytes(entryAnswer("77"))}, LinkStatus::Ok, "77", 2, 1},
      {"three bad frames", {bad, bad, bad}, LinkStatus::BadFrame, "", 0, 3},
      {"nothing", {}, LinkStatus::Timeout, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Bytes& frame : c.wire) pty.write(frame);
    EntryAnswer answer;
    EXPECT_EQ(readEntryReply(link, answer), c.status);
    if (c.status == LinkStatus::Ok) {
      // The text is read up to the first zero byte, so this also checks that the data is ended by
      // a zero, even when it was cut to 50 bytes.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.data.data())), c.data);
      EXPECT_EQ(answer.length, c.length);
    }
    EXPECT_EQ(naksSent(), c.naks);
  }
}

TEST_F(AnswerReader, PinAnswers) {
  PinAnswer answer;
  pty.write(frameBytes(pinAnswer("0123456789ABCDEF")));
  EXPECT_EQ(readPinReply(link, answer), LinkStatus::Ok);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.data.data())), "0123456789ABCDEF");
  EXPECT_EQ(answer.length, 16);
  EXPECT_EQ(answer.extra[0], 'x');

  // The frame states 16 bytes but carries 5 after the two extra ones. The entry reader takes what
  // came in such a case; the PIN reader refuses it.
  pty.write(frameBytes(withData({0xB4, '1', '6', 'x', 'y'}, "short")));
  EXPECT_EQ(readPinReply(link, answer), LinkStatus::BadFrame);
  pty.write(frameBytes({0x04}));
  EXPECT_EQ(readPinReply(link, answer), LinkStatus::PadEnded);
  link.close();
  EXPECT_EQ(readPinReply(link, answer), LinkStatus::NotOpen);
}

}  // namespace
}  // namespace orveka::test
