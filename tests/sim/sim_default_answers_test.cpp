// The well-behaved pad's own answers land inside the waits the library gives them.
#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::SimulatedPad;

// A request of `size` bytes that starts with `code`; the pad does not read the rest.
Bytes request(std::uint8_t code, std::size_t size, std::uint8_t fill = ' ') {
  Bytes p(size, fill);
  p[0] = code;
  return p;
}

// One receive call: how long it waits and what it must report. Steps run back to back, so their
// waits add up.
struct Step {
  std::uint32_t waitMs;
  LinkStatus status;
  std::uint8_t code = 0;  // the reply code expected with Ok
};

// Each case sends one request and walks its steps. A time-out of 100 ms followed by a reply within
// 100 ms pins the answer between 100 and 200 ms after the request; a single Ok step bounds it from
// above alone.
TEST(SimulatedPadDefaults, AnswersArriveWithinTheLibrarysWaits) {
  const struct Case {
    const char* name;
    Bytes request;
    bool customerActs;
    std::vector<Step> steps;
    std::size_t answerLength;  // payload bytes after the code; 0: not checked
  } cases[] = {
      {"E1: after the quick check, within 3 s",
       {0xE1, '1', '2', '0', '2', '6', '1', '2', '2', '2'},
       false,
       {{100, LinkStatus::Timeout}, {3000, LinkStatus::Ok, 0xF1}},
       59},
      {"E2: within the first patient receive",
       {0xE2, '1'},
       false,
       {{100, LinkStatus::Timeout}, {300, LinkStatus::Ok, 0xF2}},
       39},
      {"E3: between 100 and 200 ms",
       {0xE3, '0', '1'},
       false,
       {{100, LinkStatus::Timeout}, {100, LinkStatus::Ok, 0xF3}},
       58},
      {"E4: between 100 and 200 ms",
       {0xE4, '0', '1'},
       false,
       {{100, LinkStatus::Timeout}, {100, LinkStatus::Ok, 0xF4}},
       68},
      {"E7: within the 300 ms quick check", {0xE7}, false, {{300, LinkStatus::Ok, 0x7E}}, 2 + 345},
      {"text delivery: ACK", {0x3F, 't', 'e', 'x', 't'}, false, {{3000, LinkStatus::Ok, 0x06}}, 0},
      {"E5: silent, then the card",
       request(0xE5, 107),
       true,
       {{100, LinkStatus::Timeout}, {1000, LinkStatus::Ok, 0xF5}},
       345},
      {"6F: ACK, then the card",
       request(0x6F, 69),
       true,
       {{100, LinkStatus::Ok, 0x06}, {1000, LinkStatus::Ok, 0xF7}},
       227},
      {"C3: silent, then the account",
       request(0xC3, 30, 0x1C),
       true,
       {{100, LinkStatus::Timeout}, {1000, LinkStatus::Ok, 0xD3}},
       13},
      {"C2: taken without a word", request(0xC2, 1089, 0), false, {{500, LinkStatus::Timeout}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedPad sim;
    if (c.customerActs) {
      // Queued before the request goes out. The 0xC3 case supplies the 13 account digits that its
      // length check counts; the others present an empty card, which still has to give an answer
      // of full length.
      sim.pad().customer().presentsCard(c.request[0] == 0xC3 ? Bytes(13, '7') : Bytes{});
    }
    ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
    sim.link().sendFrame(c.request.data(), static_cast<std::uint16_t>(c.request.size()));
    ReceivedFrame got;
    for (const Step& step : c.steps) {
      got = sim.link().receiveReply(step.waitMs);
      ASSERT_EQ(got.status, step.status);
      if (step.status == LinkStatus::Ok) {
        EXPECT_EQ(got.code(), step.code);
      }
    }
    if (c.answerLength != 0) {
      EXPECT_EQ(got.payload.size(), c.answerLength + 1);  // code and data
    }
  }
}

TEST(SimulatedPadDefaults, EntryPinAndCardAnswersCarryWhatTheCustomerDid) {
  SimulatedPad sim;
  // The 150 ms delays outlast answerTo's first receive of 100 ms, which must time out, and fall
  // well inside the 1000 ms of the second.
  sim.pad().customer().presentsCard({'4', '1', '0', '0'}, 150);
  sim.pad().customer().typesAndEnters("010-1234", 150);
  sim.pad().customer().entersPin("1234", 150);
  ASSERT_EQ(sim.link().open(sim.port(5), 38400), LinkStatus::Ok);
  // Sends a blank request, expects silence for 100 ms and then the answer, and returns a copy of
  // the payload, since the received frame ends with the lambda.
  const auto answerTo = [&](std::uint8_t code, std::size_t size) {
    const Bytes sent = request(code, size);
    sim.link().sendFrame(sent.data(), static_cast<std::uint16_t>(size));
    EXPECT_EQ(sim.link().receiveReply(100).status, LinkStatus::Timeout);
    const ReceivedFrame got = sim.link().receiveReply(1000);
    EXPECT_EQ(got.status, LinkStatus::Ok);
    return Bytes(got.payload.begin(), got.payload.end());
  };
  // Each action serves the next request that waits for one, in order.
  EXPECT_EQ(answerTo(0xA3, 74), (Bytes{0xB3, '0', '4', '4', '1', '0', '0'}));
  const Bytes entry = answerTo(0xA3, 74);
  // The answer is the code, a two-digit decimal length and the characters: "08" for the eight of
  // 010-1234. The literal is split after \xB3 because the hex escape would otherwise swallow the
  // digits that follow.
  EXPECT_EQ(std::string(entry.begin(), entry.end()),
            "\xB3"
            "08010-1234");
  const Bytes pin = answerTo(0xA4, 94);
  // A four-digit PIN sits in a 16-character field, with twelve F after it.
  EXPECT_EQ(std::string(pin.begin(), pin.end()),
            "\xB4"
            "1600"
            "1234FFFFFFFFFFFF");
  // No action left: the pad waits.
  const Bytes cardRead = request(0xC1, 95);
  // The queue is now empty, so this request stays open through the 500 ms wait and is the one that
  // the card below answers.
  sim.link().sendFrame(cardRead.data(), 95);
  EXPECT_EQ(sim.link().receiveReply(500).status, LinkStatus::Timeout);
  // An action that comes while it waits is served at once.
  sim.pad().customer().presentsCard({'9', '9'}, 0);
  const ReceivedFrame card = sim.link().receiveReply(500);
  ASSERT_EQ(card.status, LinkStatus::Ok);
  // Compares the first six bytes; the rest of the answer is left unchecked.
  EXPECT_EQ(Bytes(card.payload.begin(), card.payload.begin() + 6),
            (Bytes{0xD1, '0', '2', ' ', '9', '9'}));
}

}  // namespace
}  // namespace orveka
