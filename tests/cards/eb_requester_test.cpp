// The e-money exports without a window, over the pad simulator: request bytes, answer copies,
// the quick check and the three answer forms, text deliveries, and the port left closed.
#include "cards/eb_requester.h"

#include "api/sign_pad_app.h"
#include "cards/cards_fixture.h"

namespace orveka::test {
namespace {

using EbRequests = CardCall;

// The exports tested here go through one shared requester, so a link left open by one call would
// still be there for the next.
bool linkClosed() {
  return !theApp().ebRequester.link.isOpen();
}

TEST_F(EbRequests, EachRequestCarriesItsBytesAndLeavesThePortClosed) {
  // As large as the area a successful answer call writes: the data is followed by zero bytes up to
  // 400, however short the answer is. The type takes two bytes with no terminator.
  char answer[400];
  char type[2];
  const std::string line20 = "ABCDEFGHIJKLMNOPQRST";
  // Fifteen spaces and a zero byte, so the field is filled up with zero and not with a sixteenth
  // space.
  const Bytes filler = zeroFilled(Bytes(15, ' '), 16);
  // Four fields of 16 bytes, each with its separator, make 68 bytes. The caller's line is the
  // first and the other three are filler.
  const auto fields = [&](const Bytes& first) {
    return concat({first, {0x1C}, filler, {0x1C}, filler, {0x1C}, filler, {0x1C}});
  };
  struct Case {
    const char* name;
    std::function<int()> call;
    std::uint8_t code;
    Bytes payload;  // empty: checked separately (carries the date)
  };
  // Several inputs are longer than what is sent, to fix how much is taken: one byte of "7xyz", two
  // of "\x01\x00zz", where the zero byte does not end the field, and two of "01x". The line of 20
  // characters is cut to 16 and the one of 3 is filled up with zero bytes.
  const Case cases[] = {
      {"EbIssuerInfoBody",
       [&] { return EbIssuerInfoBody(kPort, 38400, "7xyz", answer); },
       0xE2,
       {0xE2, '7'}},
      {"EbIssuerLimit",
       [&] { return EbIssuerLimit(kPort, 38400, "\x01\x00zz", answer); },
       0xE3,
       {0xE3, 0x01, 0x00}},
      {"EbIssuerCharg",
       [&] { return EbIssuerCharg(kPort, 9600, "42", answer); },
       0xE4,
       {0xE4, '4', '2'}},
      {"EbBeforeTransApp",
       [&] { return EbBeforeTransApp(kPort, 19200, type, answer); },
       0xE7,
       {0xE7}},
      {"ResEbTermInstal",
       [&] { return ResEbTermInstal(kPort, 38400, "T1"); },
       0x1F,
       {0x1F, 'T', '1'}},
      {"ResEbIssuerInfoBody",
       [&] { return ResEbIssuerInfoBody(kPort, 38400, "T2"); },
       0x2F,
       {0x2F, 'T', '2'}},
      {"ResEbIssuerLimit", [&] { return ResEbIssuerLimit(kPort, 38400, ""); }, 0x3F, {0x3F}},
      {"ResEbIssuerCharg",
       [&] { return ResEbIssuerCharg(kPort, 38400, "T4"); },
       0x4F,
       {0x4F, 'T', '4'}},
      {"EbTransCan2, a line of 20 characters",
       [&] { return EbTransCan2(kPort, 38400, "XY", line20.c_str()); }, 0x6F,
       concat({{0x6F, 'X', 'Y'}, fields(bytesOf(line20.substr(0, 16)))})},
      {"EbTransCan2, a line of 3 characters", [&] { return EbTransCan2(kPort, 38400, "", "abc"); },
       0x6F, concat({{0x6F}, fields(zeroFilled(bytesOf("abc"), 16))})},
      {"ResEbTransCon 00",
       [&] { return ResEbTransCon(kPort, 38400, "00", "TX"); },
       0x7F,
       {0x7F, 'T', 'X'}},
      {"ResEbTransCon 01",
       [&] { return ResEbTransCon(kPort, 38400, "01x", "TX"); },
       0x0F,
       {0x0F, 'T', 'X'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->clearRecords();
    EXPECT_EQ(c.call(), 0);
    EXPECT_EQ(onlyRequest(c.code), c.payload);
    EXPECT_TRUE(linkClosed());
  }
}

TEST_F(EbRequests, TermInstalChecksTheDeviceThenSendsTheSelectorAndTheLocalDate) {
  char answer[400];
  // The date is read before and after the call because midnight may pass in between; either value
  // is then right.
  const std::string before = localClockText(false);
  EXPECT_EQ(EbTermInstal(kPort, 38400, "Sxyz", answer), 0);
  const std::string after = localClockText(false);
  const Bytes request = onlyRequest(0xE1);
  // One byte of code, one of selector and eight of date: just the first character of "Sxyz" is
  // sent.
  ASSERT_EQ(request.size(), 10u);
  EXPECT_EQ(request[1], 'S');
  const std::string date(request.begin() + 2, request.end());
  EXPECT_TRUE(date == before || date == after) << date;
  EXPECT_EQ(receivedCodes().front(), kDeviceCheck);
  EXPECT_EQ(received(kDeviceCheck).size(), 1u);
}

TEST_F(EbRequests, AnswersAreCopiedAtTheirFixedLengthsIntoAZeroedArea) {
  struct Case {
    const char* name;
    std::function<int(char*)> call;
    // The data length without the answer code. No reply is scripted here, so the simulator's own
    // answers are what gets copied.
    std::size_t length;
  };
  const Case cases[] = {
      {"0xF1", [](char* a) { return EbTermInstal(kPort, 38400, "1", a); }, 59},
      {"0xF2", [](char* a) { return EbIssuerInfoBody(kPort, 38400, "1", a); }, 39},
      {"0xF3", [](char* a) { return EbIssuerLimit(kPort, 38400, "12", a); }, 58},
      {"0xF4", [](char* a) { return EbIssuerCharg(kPort, 38400, "12", a); }, 68},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutArea answer(400);
    EXPECT_EQ(c.call(answer.data()), 0);
    // Comparing all 400 bytes checks the tail too: after a 59-byte answer the other 341 must be
    // zero.
    EXPECT_EQ(answer.written(), zeroFilled(sim::fillerData(c.length), 400));
    EXPECT_TRUE(answer.notOverrun());
  }
}

TEST_F(EbRequests, AShortAnswerLeavesZeroBytesNeverThoseOfAnEarlierFrame) {
  // The first call leaves 68 bytes of data in whatever the requester keeps between calls. The
  // second answer has only two, so leftovers would show up from the third byte on.
  OutArea full(400);
  ASSERT_EQ(EbIssuerCharg(kPort, 38400, "12", full.data()), 0);
  pad->on(0xE4).answerAfter(150).withPayload({0xF4, 'a', 'b'});
  OutArea shortOne(400);
  EXPECT_EQ(EbIssuerCharg(kPort, 38400, "12", shortOne.data()), 0);
  EXPECT_EQ(shortOne.written(), zeroFilled(bytesOf("ab"), 400));
}

TEST_F(EbRequests, AQuickCheckReplyIsStrayExceptForTheIssuerInfoRequest) {
  struct Case {
    const char* name;
    std::function<void()> script;
    std::function<int(char*)> call;
    int result;
  };
  // The delay decides the outcome. A frame after 20 falls inside the quick check, where even the
  // right answer code fails the call; one after 150 reaches the answer wait; for 0xE3 one after
  // 350 is too late. The issuer info request lets the frame through the quick check, yet an ESC is
  // still no answer and ends in -3.
  const Case cases[] = {
      {"0xF1 inside the quick check", [&] { pad->on(0xE1).answerAfter(20); },
       [](char* a) { return EbTermInstal(kPort, 38400, "1", a); }, -3},
      {"0xF3 inside the quick check", [&] { pad->on(0xE3).answerAfter(20); },
       [](char* a) { return EbIssuerLimit(kPort, 38400, "12", a); }, -3},
      {"0xF3 past the answer wait", [&] { pad->on(0xE3).answerAfter(350); },
       [](char* a) { return EbIssuerLimit(kPort, 38400, "12", a); }, -3},
      {"ESC inside the quick check", [&] { pad->on(0xE4).answerAfter(20).esc(); },
       [](char* a) { return EbIssuerCharg(kPort, 38400, "12", a); }, -3},
      {"0x04 in place of the answer", [&] { pad->on(0xE4).answerAfter(150).eot(); },
       [](char* a) { return EbIssuerCharg(kPort, 38400, "12", a); }, -3},
      {"ESC to the issuer info request is not judged", [&] { pad->on(0xE2).answerAfter(20).esc(); },
       [](char* a) { return EbIssuerInfoBody(kPort, 38400, "1", a); }, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.script();
    OutArea answer(400);
    EXPECT_EQ(c.call(answer.data()), c.result);
    // The area is zeroed only when an answer is taken; a failed call leaves the caller's bytes as
    // they were.
    EXPECT_TRUE(answer.untouched());
    EXPECT_TRUE(linkClosed());
  }
}

TEST_F(EbRequests, APatientAnswerTakesAFrameThatCameDuringTheQuickCheck) {
  // The same delay of 20 that fails 0xE1 and 0xE3 above.
  pad->on(0xE2).answerAfter(20);
  OutArea answer(400);
  EXPECT_EQ(EbIssuerInfoBody(kPort, 38400, "1", answer.data()), 0);
  EXPECT_EQ(answer.written(), zeroFilled(sim::fillerData(39), 400));
}

TEST_F(EbRequests, SilenceEndsEachAnswerWaitAfterItsTime) {
  struct Case {
    const char* name;
    std::uint8_t code;
    std::function<int(char*)> call;
    // The lower bound proves that the wait ran its full time. The upper one leaves room for a slow
    // machine, yet would still catch a second wait of the same length.
    long long atLeastMs, belowMs;
  };
  const Case cases[] = {
      {"0xE1: about 3 s", 0xE1, [](char* a) { return EbTermInstal(kPort, 38400, "1", a); }, 3000,
       4500},
      {"0xE2: about 1 s", 0xE2, [](char* a) { return EbIssuerInfoBody(kPort, 38400, "1", a); },
       1000, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pad->on(c.code).silent();
    OutArea answer(400);
    const auto began = Clock::now();
    EXPECT_EQ(c.call(answer.data()), -3);
    const long long took = msSince(began);
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LT(took, c.belowMs);
    EXPECT_TRUE(answer.untouched());
  }
}

TEST_F(EbRequests, ThreeBadAnswerFramesAreEachAnsweredByNak) {
  pad->on(0xE3).answerAfter(150).badCheck();
  // Each NAK draws another bad frame. The first answer and the replies to two NAKs make three bad
  // frames, and the third is answered by NAK as well before the call gives up.
  pad->on(0x15).badCheck().times(3);
  OutArea answer(400);
  EXPECT_EQ(EbIssuerLimit(kPort, 38400, "12", answer.data()), -3);
  // The last NAK goes out just before the port closes.
  EXPECT_TRUE(pad->waitForFrame(0x15, 3).has_value());
  EXPECT_EQ(received(0x15).size(), 3u);
  EXPECT_TRUE(answer.untouched());

  // One bad frame, then the pad's own repeat: taken.
  pad->clearRecords();
  pad->on(0xE3).answerAfter(150).badCheck();
  // The good frame comes in reply to the NAK, so the call succeeds without sending its request
  // again.
  pad->on(0x15).answerAfter(10).withPayload(sim::fixedAnswer(0xF3, 58, {}));
  EXPECT_EQ(EbIssuerLimit(kPort, 38400, "12", answer.data()), 0);
  EXPECT_EQ(received(0x15).size(), 1u);
}

TEST_F(EbRequests, BeforeTransAppSplitsTheAnswerByItsTypeAndAcknowledgesIt) {
  struct Case {
    std::string type;
    std::size_t dataLength;
    std::string typeOut;
  };
  // The type decides how much data is copied: 345 bytes for "01", 221 for "02" and none for "00".
  // These are the lengths EbTransApp and EbChargContact return.
  const Case cases[] = {
      {"01", 345, "01"},
      {"00", 0, "00"},
      {"02", 221, "02"},
      // An unknown type is reported as it came, with no data.
      {"07", 0, "07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    pad->clearRecords();
    const Bytes data = sim::fillerData(c.dataLength);
    // The unknown type brings 50 bytes of data along, so the all-zero area expected below shows
    // that they were dropped and not merely absent.
    pad->on(0xE7).answerAfter(50).withPayload(
        c.type == "07" ? concat({{0x7E}, bytesOf("07"), sim::fillerData(50)})
                       : sim::beforeTransAppAnswer(c.type, data));
    OutArea type(2);
    OutArea answer(400);
    EXPECT_EQ(EbBeforeTransApp(kPort, 38400, type.data(), answer.data()), 0);
    EXPECT_EQ(type.written(), bytesOf(c.typeOut));
    EXPECT_EQ(answer.written(), zeroFilled(data, 400));
    // The ACK is sent for each type, the unknown one included, and may arrive after the call has
    // returned.
    ASSERT_TRUE(pad->waitForFrame(0x06).has_value());
    EXPECT_EQ(lastCode(), 0x06);
    EXPECT_TRUE(linkClosed());
  }
}

TEST_F(EbRequests, BeforeTransAppFailsWithoutAnAnswer) {
  pad->on(0xE7).silent();
  OutArea type(2);
  OutArea answer(400);
  EXPECT_EQ(EbBeforeTransApp(kPort, 38400, type.data(), answer.data()), -3);
  EXPECT_TRUE(type.untouched());
  EXPECT_TRUE(answer.untouched());
  // Silence must not be acknowledged, and neither of the caller's areas is written.
  EXPECT_EQ(pad->receivedCount(0x06), 0u);
}

TEST_F(EbRequests, TextDeliveriesNeedTheAck) {
  struct Case {
    const char* name;
    std::function<void()> script;
    int result;
  };
  // A delivery returns no data, so the ACK is the only sign of success and anything else in its
  // place gives -3.
  const Case cases[] = {
      {"ESC", [&] { pad->on(0x3F).esc(); }, -3},
      {"NAK", [&] { pad->on(0x3F).nak(); }, -3},
      {"a bad frame", [&] { pad->on(0x3F).badCheck(); }, -3},
      {"silence: 3 s", [&] { pad->on(0x3F).silent(); }, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.script();
    EXPECT_EQ(ResEbIssuerLimit(kPort, 38400, "text"), c.result);
    EXPECT_TRUE(linkClosed());
    // The port is free at once for the next export.
    EXPECT_EQ(ResEbIssuerCharg(kPort, 38400, "next"), 0);
  }
}

TEST_F(EbRequests, TransConDoesNotJudgeTheReply) {
  // ESC makes the other deliveries fail; here the result is 0 all the same.
  pad->on(0x7F).esc();
  EXPECT_EQ(ResEbTransCon(kPort, 38400, "00", "T"), 0);
  // Another type puts no code in front: the pad never answers the bare text.
  pad->clearRecords();
  const auto began = Clock::now();
  EXPECT_EQ(ResEbTransCon(kPort, 38400, "02", "HELLO"), 0);
  // The reply is not judged, but it is still waited for: the call lasts the full three seconds
  // before it returns 0.
  EXPECT_GE(msSince(began), 3000);
  ASSERT_EQ(pad->received().size(), 1u);
  EXPECT_EQ(pad->received()[0].payload(), bytesOf("HELLO"));
  // Nothing at all to deliver sends no frame.
  pad->clearRecords();
  EXPECT_EQ(ResEbTransCon(kPort, 38400, "", ""), 0);
  EXPECT_TRUE(pad->received().empty());
}

TEST_F(EbRequests, ATextThatWouldNotFitOneFrameIsRefusedBeforeAnythingIsSent) {
  // With the code in front this text fills the buffer to its last byte, which is the longest frame
  // that is accepted. One more character is refused.
  const std::string longest(PadLink::kFrameBufferSize - 1, 'x');
  EXPECT_EQ(ResEbTermInstal(kPort, 38400, longest.c_str()), 0);
  ASSERT_EQ(received(0x1F).size(), 1u);
  EXPECT_EQ(received(0x1F)[0].size(), PadLink::kFrameBufferSize);

  pad->clearRecords();
  const std::string tooLong(PadLink::kFrameBufferSize, 'x');
  const std::string wayTooLong(100000, 'x');
  EXPECT_EQ(ResEbTermInstal(kPort, 38400, tooLong.c_str()), -3);
  EXPECT_EQ(ResEbTransCon(kPort, 38400, "00", tooLong.c_str()), -3);
  EXPECT_EQ(EbTransCan2(kPort, 38400, wayTooLong.c_str(), "line"), -3);
  // The code and 68 bytes of fields come with the text: one byte too many.
  const std::string crowded(PadLink::kFrameBufferSize - 68, 'x');
  EXPECT_EQ(EbTransCan2(kPort, 38400, crowded.c_str(), "line"), -3);
  // One check covers the four refused calls, as the records were last cleared before the first of
  // them.
  EXPECT_TRUE(pad->received().empty());
}

TEST_F(EbRequests, PortAndDeviceFailures) {
  // Port 6 is mapped to a path that does not exist, so opening fails with -1 while kPort keeps
  // working for the rest of the test.
  settings.setPort(6, "/nonexistent/tty");
  char answer[400];
  EXPECT_EQ(EbIssuerLimit(6, 38400, "12", answer), -1);
  EXPECT_EQ(ResEbTermInstal(6, 38400, "x"), -1);
  EXPECT_EQ(ResEbTransCon(6, 38400, "00", "x"), -1);
  // The port opens this time but the device check is refused, which gives -2. The request itself
  // must then never be sent.
  pad->on(kDeviceCheck).esc();
  EXPECT_EQ(EbTermInstal(kPort, 38400, "1", answer), -2);
  EXPECT_EQ(pad->receivedCount(0xE1), 0u);
  EXPECT_TRUE(linkClosed());
}

}  // namespace
}  // namespace orveka::test
