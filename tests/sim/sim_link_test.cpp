// The link's checks seen from the pad's side: the library's own PadLink against the simulated
// pad over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/pad_codes.h"
#include "support/sim_fixture.h"

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::PadSimulator;
using test::msSince;
using test::SimulatedPad;

// Leaves room for five bytes of framing, then cuts the buffer to the length that encodeFrame
// reports.
Bytes frameOf(const Bytes& payload) {
  Bytes out(payload.size() + 5);
  out.resize(encodeFrame(payload, out));
  return out;
}

TEST(SimulatedPadLink, DeviceCheckPassesAndIsRecordedByteForByte) {
  SimulatedPad sim;
  ASSERT_TRUE(sim.pad().ok()) << sim.pad().error();
  ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
  EXPECT_EQ(sim.link().deviceCheck(), LinkStatus::Ok);
  const auto frame = sim.pad().waitForFrame(0xA0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->bytes, frameOf({0xA0, '9', '9'}));
  EXPECT_LE(frame->startedAt, frame->at);
  EXPECT_EQ(sim.pad().receivedCount(0xA0), 1u);
}

// Each rule set is played against one deviceCheck, and the number of requests the pad saw tells
// how often the link asked. A NAK, a bad check byte or a bad length costs a try, up to three; ESC
// and EOT end the check on the first answer.
TEST(SimulatedPadLink, DeviceCheckAgainstScriptedFaults) {
  struct Case {
    const char* name;
    std::function<void(PadSimulator&)> script;
    LinkStatus status;
    std::size_t attempts;
  } cases[] = {
      {"NAK twice, then ACK", [](PadSimulator& p) { p.on(0xA0).nak(2); }, LinkStatus::Ok, 3},
      {"NAK three times", [](PadSimulator& p) { p.on(0xA0).nak(3); }, LinkStatus::BadFrame, 3},
      {"NAK, bad check byte, then ACK",
       [](PadSimulator& p) {
         // Rules for the same code queue up: the first request takes the NAK, the second the bad
         // check byte, and the third finds no rule left and gets the ACK.
         p.on(0xA0).nak();
         p.on(0xA0).badCheck();
       },
       LinkStatus::Ok, 3},
      {"ESC ends it at once", [](PadSimulator& p) { p.on(0xA0).esc(); }, LinkStatus::CancelledOnPad,
       1},
      {"EOT is no ACK", [](PadSimulator& p) { p.on(0xA0).eot(); }, LinkStatus::BadFrame, 1},
      {"noise before STX is dropped", [](PadSimulator& p) { p.on(0xA0).noiseBeforeStx(); },
       LinkStatus::Ok, 1},
      {"a length that lies short, then ACK", [](PadSimulator& p) { p.on(0xA0).lyingLength(-1); },
       LinkStatus::Ok, 2},
      {"an oversize frame, then ACK", [](PadSimulator& p) { p.on(0xA0).oversize(); },
       LinkStatus::Ok, 2},
      {"a late ACK within the second", [](PadSimulator& p) { p.on(0xA0).answerAfter(600); },
       LinkStatus::Ok, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPad sim;
    c.script(sim.pad());
    ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
    EXPECT_EQ(sim.link().deviceCheck(), c.status);
    // A fourth bad answer is never asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The pause above gives an unwanted extra request time to reach the pad; without it the count
    // could be read too early.
    EXPECT_EQ(sim.pad().receivedCount(0xA0), c.attempts);
  }
}

// Silence, unlike a bad answer, is not retried: one request goes out and the check gives up after
// about a second. A truncated frame and a length four too long both leave the link waiting for
// bytes that do not come.
TEST(SimulatedPadLink, SilenceAndStalledFramesTimeOutAfterTheReceiveTimeout) {
  struct Case {
    const char* name;
    std::function<void(PadSimulator&)> script;
  } cases[] = {
      {"silent", [](PadSimulator& p) { p.on(0xA0).silent(); }},
      {"stops in the middle of a frame", [](PadSimulator& p) { p.on(0xA0).truncated(); }},
      {"a length that lies long", [](PadSimulator& p) { p.on(0xA0).lyingLength(4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPad sim;
    c.script(sim.pad());
    ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sim.link().deviceCheck(), LinkStatus::Timeout);
    EXPECT_GE(msSince(start), 900);
    EXPECT_EQ(sim.pad().receivedCount(0xA0), 1u);
  }
}

TEST(SimulatedPadLink, LineDroppedMidWaitFailsTheCheckAtOnce) {
  SimulatedPad sim;
  // One rule with two parts: the pad waits 100 ms and then drops the line in place of an answer.
  sim.pad().on(0xA0).answerAfter(100).dropLine();
  ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sim.link().deviceCheck(), LinkStatus::PortFailed);
  // The hang-up ends the wait when it happens, not when the reply time-out would have.
  EXPECT_LT(msSince(start), 100 + 200);
  // The link stays usable for closing; the pad is gone.
  EXPECT_EQ(sim.link().close(), LinkStatus::Ok);
  EXPECT_NE(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
}

// A dropped line's path names no device afterwards, as an unplugged adapter's: never a line
// that another program (another test, side by side) makes after the drop.
TEST(SimulatedPadLink, ADroppedLinesPathNamesNoLineMadeAfterIt) {
  SimulatedPad sim;
  sim.pad().on(0xA0).dropLine();
  ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
  EXPECT_EQ(sim.link().deviceCheck(), LinkStatus::PortFailed);
  EXPECT_EQ(sim.link().close(), LinkStatus::Ok);
  const std::string dropped = sim.pad().devicePath();
  std::vector<std::unique_ptr<PadSimulator>> later;
  for (int i = 0; i < 4; ++i) {
    later.push_back(std::make_unique<PadSimulator>(sim::SimOptions{}));
    ASSERT_TRUE(later.back()->ok()) << later.back()->error();
    EXPECT_NE(later.back()->devicePath(), dropped) << "a line made after the drop";
  }
  EXPECT_NE(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
}

TEST(SimulatedPadLink, HalfAFrameThenTheLineDrops) {
  SimulatedPad sim;
  sim.pad().on(0xA0).truncated().dropLine();
  ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
  // A hang-up in the middle of a frame is reported as a failed port, where the same half frame on
  // a live line is a time-out.
  EXPECT_EQ(sim.link().deviceCheck(), LinkStatus::PortFailed);
  const auto sent = sim.pad().sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), 3u);  // STX and the length, nothing more
}

TEST(SimulatedPadLink, ReceiveReplySkipsPenFramesBeforeTheReply) {
  sim::SimOptions options;
  options.penGapMs = 0;  // the line's full rate
  SimulatedPad sim("PDX-5020", options);
  sim.pad().customer().signs(*sim::Signature::builtIn("zigzag"), 20);
  ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
  const Bytes start(86, ' ');
  Bytes signStart = start;
  signStart[0] = 0xA1;
  sim.link().sendFrame(signStart.data(), static_cast<std::uint16_t>(signStart.size()));
  // Every pen frame is on the line before the reply that follows them.
  const std::size_t points = 11 + 1;  // the zigzag's points and its pen-up, each sent twice
  // The pad sends 0xB7 and then 0xB1 for each point, so the twelfth 0xB1 means that all 24 pen
  // frames are out and the request below is answered after them.
  ASSERT_TRUE(sim.pad().waitForSent(0xB1, points));
  ASSERT_EQ(sim.pad().sent().size(), 2 * points);
  const std::uint8_t check[] = {0xA0, '9', '9'};
  sim.link().sendFrame(check, sizeof check);

  const ReceivedFrame pen = sim.link().receiveFrame(500);
  EXPECT_EQ(pen.status, LinkStatus::Ok);
  EXPECT_EQ(pen.code(), 0xB7);  // the first of the point's two frames
  // The other 23 pen frames are still waiting on the line; receiveReply passes over them to reach
  // the ACK, where receiveFrame took the first frame it met.
  const ReceivedFrame ack = sim.link().receiveReply(500);
  EXPECT_EQ(ack.status, LinkStatus::Ok);
  EXPECT_EQ(ack.code(), code::kAck);
}

TEST(SimulatedPadLink, PacedAnswersTakeTheLineTime) {
  // 955 bytes of payload and five of framing make 960, and at ten bits a byte 9600 baud carries
  // 960 bytes a second.
  const Bytes longAnswer = [] {
    Bytes p(955, '7');
    p[0] = 0xF1;
    return p;
  }();  // 960 bytes on the line: one second at 9600 baud
  for (const std::uint32_t baud : {0u, 9600u}) {
    SCOPED_TRACE(baud);
    sim::SimOptions options;
    // With 0 the pad does not pace itself and the pseudo-terminal delivers nearly at once, which
    // is what the 500 ms bound checks.
    options.pacingBaud = baud;
    SimulatedPad sim("PDX-5000", options);
    sim.pad().on(0xE1).withPayload(longAnswer);
    ASSERT_EQ(sim.link().open(sim.port(5), 9600), LinkStatus::Ok);
    const std::uint8_t request[] = {0xE1, '1', '2', '0', '2', '6', '1', '2', '2', '2'};
    const auto start = std::chrono::steady_clock::now();
    sim.link().sendFrame(request, sizeof request);
    ASSERT_EQ(sim.link().receiveReply(1000).status, LinkStatus::Ok);
    if (baud == 0) {
      EXPECT_LT(msSince(start), 500);
    } else {
      EXPECT_GE(msSince(start), 950);
    }
  }
}

TEST(SimulatedPadLink, PacedPenFramesFollowEachOtherAtTheLineRate) {
  sim::SimOptions options;
  options.pacingBaud = 9600;
  options.penGapMs = 0;  // back to back: only the line's speed spaces them
  SimulatedPad sim("PDX-5000", options);
  sim.pad().customer().signs(*sim::Signature::builtIn("zigzag"), 0);
  ASSERT_EQ(sim.link().open(sim.port(5), 9600), LinkStatus::Ok);
  Bytes signStart(86, ' ');
  signStart[0] = 0xA7;
  sim.link().sendFrame(signStart.data(), static_cast<std::uint16_t>(signStart.size()));
  ASSERT_EQ(sim.link().receiveFrame(1000).status, LinkStatus::Ok);
  // The clock starts after the first frame, so the wait for the first pen point is left out and
  // eleven intervals are measured. Their 66 bytes take 68 in whole milliseconds; less 5 for slack,
  // the bound below is 63.
  const auto first = std::chrono::steady_clock::now();
  for (int i = 1; i < 12; ++i) {
    ASSERT_EQ(sim.link().receiveFrame(1000).status, LinkStatus::Ok);
  }
  // Eleven more frames of six bytes at 960 bytes a second.
  EXPECT_GE(msSince(first), 11 * 6 * 1000 / 960 - 5);
}

TEST(SimulatedPadLink, NakGetsTheAnswerAgain) {
  // A spoilt entry answer, then the library's NAKs: the pad repeats it unspoilt, or, with a
  // rule for NAK, spoilt again.
  for (const bool repeatsBad : {false, true}) {
    SCOPED_TRACE(repeatsBad ? "repeats bad" : "repeats clean");
    SimulatedPad sim;
    // This rule spoils the first answer alone. With no rule for NAK the repeats go out clean,
    // while always() keeps the NAK rule in force for both of them.
    sim.pad().on(0xA3).badCheck();
    if (repeatsBad) sim.pad().on(code::kNak).badCheck().always();
    sim.pad().customer().typesAndEnters("1234", 150);
    ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
    Bytes entry(74, ' ');
    entry[0] = 0xA3;
    sim.link().sendFrame(entry.data(), static_cast<std::uint16_t>(entry.size()));
    EXPECT_EQ(sim.link().receiveReply(1000).status, LinkStatus::BadFrame);
    for (int nak = 0; nak < 2; ++nak) {
      sim.link().sendCode(code::kNak);
      const ReceivedFrame again = sim.link().receiveReply(1000);
      EXPECT_EQ(again.status, repeatsBad ? LinkStatus::BadFrame : LinkStatus::Ok);
      if (!repeatsBad) {
        // The six bytes are the code, the length "04" and the first three of the four digits
        // typed.
        EXPECT_EQ(Bytes(again.payload.begin(), again.payload.begin() + 6),
                  (Bytes{0xB3, '0', '4', '1', '2', '3'}));
      }
    }
    EXPECT_EQ(sim.pad().sent().size(), 3u);
  }
}

}  // namespace
}  // namespace orveka
