#include "link/pad_link.h"
#include "base/pad_codes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <future>
#include <thread>
#include <vector>

#include "report/failure_note.h"
#include "settings/port_resolution.h"
#include "settings/settings_store.h"
#include "support/pty_pair.h"

namespace orveka {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using test::PtyPair;
using test::TempSettings;

// {0x06} becomes 02 00 02 06 03 07: the length 2 counts the payload and the end byte, and the last
// byte is the XOR of the four bytes between it and the leading 02.
Bytes frameOf(const Bytes& payload) {
  Bytes out(payload.size() + 5);
  out.resize(encodeFrame(payload, out));
  return out;
}

// Three payload bytes make a frame of 8. The scripted pad reads exactly this many bytes at a time,
// so one read is one attempt.
const Bytes kDeviceCheckFrame = frameOf({0xA0, '9', '9'});

// Cuts to whole milliseconds, so 99.9 ms counts as 99.
long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Counts only the calling thread's processor time, so a helper thread's work is left out and a
// wait that sleeps adds almost nothing.
double threadCpuMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// A pad on the far end of a pseudo-terminal, with the link opened on it as port 5.
class LinkOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.setPort(5, pty_.devicePath());
    useModel("PDX-5000");
  }

  // The model goes to the link with the port, as every export hands it over: the link is
  // opened again on it.
  void useModel(const char* model) {
    settings_.setModel(model);
    store_.checkModel();
    // Closing first is needed because open answers AlreadyOpen on an open link.
    link_.close();
    ASSERT_EQ(link_.open(padPort(store_, 5), 38400), LinkStatus::Ok);
  }

  TempSettings settings_;
  PtyPair pty_;
  SettingsStore store_{platformSettings()};
  PadLink link_;
};

TEST_F(LinkOnPty, SendFrameWritesTheFramedPayload) {
  const std::uint8_t payload[] = {0xA0, '9', '9'};
  link_.sendFrame(payload, sizeof payload);
  link_.sendCode(0x06);
  Bytes expected = kDeviceCheckFrame;
  const Bytes ack = frameOf({0x06});
  expected.insert(expected.end(), ack.begin(), ack.end());
  // Both frames must arrive in sending order with nothing between them, 8 + 6 = 14 bytes; sendCode
  // has to match a frame with a one-byte payload.
  EXPECT_EQ(pty_.readExactly(expected.size(), 2000), expected);
}

TEST_F(LinkOnPty, ReceivesFramesFromTheLine) {
  const Bytes ack = frameOf({0x06});
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // Bad only in its end byte: the length 2 counts 0x06 and 0x04, and the check byte, which works
  // out to 0x00, is right. So the 0x04 where ETX belongs must be what turns it down.
  Bytes notEtx = {0x02, 0x00, 0x02, 0x06, 0x04, 0x00 ^ 0x02 ^ 0x06 ^ 0x04};
  const auto pen = encodePenFrame(code::kPen, 10, 20);
  const auto penAlt = encodePenFrame(code::kPenAlt, 11, 21);

  // Noise and pen frames give no status of their own, while a bad frame is reported once and the
  // reply behind it must still be found. The oversize frame has length 0x0830, a fill of 0x41 and
  // check 0x7A, so its first byte is its only 0x02 and the next one on the line starts the good
  // ACK.
  struct Case {
    const char* name;
    Bytes stream;
    std::vector<LinkStatus> statuses;  // successive receiveReply results
    std::uint8_t lastCode;
  } cases[] = {
      {"ack", ack, {LinkStatus::Ok}, 0x06},
      {"pen frames skipped",
       join({Bytes(pen.begin(), pen.end()), Bytes(penAlt.begin(), penAlt.end()), ack}),
       {LinkStatus::Ok},
       0x06},
      {"noise before STX", join({{0x00, 0xFF, 0x03, 0x41}, ack}), {LinkStatus::Ok}, 0x06},
      {"oversize frame then a good one",
       join({frameOf(Bytes(2095, 0x41)), ack}),
       {LinkStatus::BadFrame, LinkStatus::Ok},
       0x06},
      {"last counted byte not ETX",
       join({notEtx, ack}),
       {LinkStatus::BadFrame, LinkStatus::Ok},
       0x06},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pty_.write(c.stream);
    ReceivedFrame got;
    for (const LinkStatus expected : c.statuses) {
      got = link_.receiveReply(1000);
      EXPECT_EQ(got.status, expected);
    }
    // got holds the last reply here, so this is the code of the frame that came after any bad one.
    EXPECT_EQ(got.code(), c.lastCode);
  }
}

// Answers each device check frame with the next of `answers`; counts the frames it saw.
std::future<int> answerDeviceChecks(const PtyPair& pty, std::vector<Bytes> answers) {
  // The answers are copied into the thread, but pty is held by reference and must outlive the
  // returned future.
  return std::async(std::launch::async, [&pty, answers] {
    int seen = 0;
    for (const Bytes& answer : answers) {
      // A missing or different request ends the script early, and the low count then fails the
      // caller's comparison.
      if (pty.readExactly(kDeviceCheckFrame.size(), 3000) != kDeviceCheckFrame) return seen;
      ++seen;
      pty.write(answer);
    }
    // Anything more would be a fourth attempt.
    if (pty.readExactly(kDeviceCheckFrame.size(), 1500) == kDeviceCheckFrame) ++seen;
    return seen;
  });
}

TEST_F(LinkOnPty, DeviceCheckRetriesNakAndBadFrameThenSucceeds) {
  Bytes badCheck = frameOf({0x06});
  // Any nonzero XOR spoils the check byte; here 0x07 becomes 0x5D, while the rest of the frame
  // stays valid.
  badCheck.back() ^= 0x5A;
  auto peer = answerDeviceChecks(pty_, {frameOf({0x15}), badCheck, frameOf({0x06})});
  EXPECT_EQ(link_.deviceCheck(), LinkStatus::Ok);
  EXPECT_EQ(peer.get(), 3);
}

TEST_F(LinkOnPty, DeviceCheckGivesUpAfterThreeAttempts) {
  auto peer = answerDeviceChecks(pty_, {frameOf({0x15}), frameOf({0x15}), frameOf({0x15})});
  // Three NAKs use up the attempts and the result is BadFrame, the same status a damaged or
  // unexpected answer gives.
  EXPECT_EQ(link_.deviceCheck(), LinkStatus::BadFrame);
  EXPECT_EQ(peer.get(), 3);
}

TEST_F(LinkOnPty, DeviceCheckOutcomes) {
  // Neither answer may be retried: a second request would be caught by the peer's last read and
  // make the count 2.
  struct Case {
    const char* name;
    Bytes answer;
    LinkStatus status;
  } cases[] = {
      {"ESC ends it at once", frameOf({0x1B}), LinkStatus::CancelledOnPad},
      {"another code is a bad answer", frameOf({0xB3, '0', '0'}), LinkStatus::BadFrame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto peer = answerDeviceChecks(pty_, {c.answer});
    EXPECT_EQ(link_.deviceCheck(), c.status);
    EXPECT_EQ(peer.get(), 1);
  }
}

TEST_F(LinkOnPty, SilentPadTimesOutAfterAboutOneSecond) {
  const auto start = Clock::now();
  EXPECT_EQ(link_.deviceCheck(), LinkStatus::Timeout);
  const long long elapsed = msSince(start);
  // The lower limit leaves 50 ms for timer rounding; the upper one is wide for a busy machine but
  // would not fit three full waits.
  EXPECT_GE(elapsed, 950);
  EXPECT_LT(elapsed, 3000);
  // Silence is not retried, unlike a NAK: a second attempt would leave another 8 bytes here.
  EXPECT_EQ(pty_.readUntilQuiet(50), kDeviceCheckFrame);  // one attempt only
}

TEST_F(LinkOnPty, OnlyThePdx5000IsAskedWithoutThePause) {
  // The drain before the check waits 100 ms on a quiet line; other models pause 200 ms more.
  struct Case {
    const char* model;
    long long atLeast;
    // The upper limit of 290 lies below 100 + 200 = 300 ms, so a PDX-5000 that made the pause
    // would fail, and 295 catches another model that skipped it.
    long long below;
  } cases[] = {{"PDX-5000", 90, 290}, {"PDX-5020", 295, 2000}, {"PDX-IMG", 295, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    useModel(c.model);
    auto peer = answerDeviceChecks(pty_, {frameOf({0x06})});
    const auto start = Clock::now();
    EXPECT_EQ(link_.deviceCheck(), LinkStatus::Ok);
    // Taken before peer.get(), because the peer goes on listening for up to 1500 ms after its last
    // answer.
    const long long elapsed = msSince(start);
    EXPECT_GE(elapsed, c.atLeast);
    EXPECT_LT(elapsed, c.below);
    peer.get();
  }
}

TEST(PadLinkOpen, LineSpeedFollowsTheRequestedRate) {
  TempSettings settings;
  PtyPair pty;
  settings.setPort(3, pty.devicePath());
  SettingsStore store(platformSettings());
  // Only 9600 and 19200 select a speed of their own; the rows with 0 and 115200 expect 38400.
  struct Case {
    std::uint32_t baud;
    speed_t speed;
  } cases[] = {{9600, B9600}, {19200, B19200}, {38400, B38400}, {0, B38400}, {115200, B38400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    // A new link for each case: its destructor must free the port, or the next open would find it
    // in use.
    PadLink link;
    ASSERT_EQ(link.open(padPort(store, 3), c.baud | 0x100),
              LinkStatus::Ok);  // only the low port bits count
    // Line settings belong to the terminal and not to a descriptor, so a second one sees what the
    // link has set.
    const int fd = ::open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    ::close(fd);
    EXPECT_EQ(::cfgetospeed(&tio), c.speed);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // With software flow control the terminal would act on the bytes 0x11 and 0x13 instead of
    // passing them on, and binary frames may contain both.
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
  }
}

TEST(PadLinkOpen, FailuresAndSecondOpens) {
  TempSettings settings;
  PtyPair pty;
  settings.setPort(2, "/nonexistent/tty");
  settings.setPort(4, pty.devicePath() + "\n");  // one trailing newline is ignored
  SettingsStore store(platformSettings());
  PadLink link;
  PadLink other;
  EXPECT_EQ(link.open(padPort(store, 2), 38400), LinkStatus::PortFailed);
  EXPECT_EQ(report::currentFailure(),
            "COM2 (/nonexistent/tty): cannot open: No such file or directory: no such device (is "
            "the pad or its adapter plugged in?)");
  // A failed open leaves the object closed and usable, as the next open on port 4 shows.
  EXPECT_FALSE(link.isOpen());
  ASSERT_EQ(link.open(padPort(store, 4), 38400), LinkStatus::Ok);
  EXPECT_EQ(link.open(padPort(store, 4), 38400), LinkStatus::AlreadyOpen);
  EXPECT_EQ(other.open(padPort(store, 4), 38400), LinkStatus::PortFailed);  // the port is in use
  EXPECT_NE(report::currentFailure().find("COM4 (" + pty.devicePath() +
                                          "): cannot open: Resource temporarily unavailable: the "
                                          "port is in use by another program"),
            std::string::npos)
      << report::currentFailure();
  // Stored after the store was built and still found, so padPort must see the current setting.
  // /dev/null can be opened but has no line settings, which is what gives this error.
  settings.setPort(6, "/dev/null");
  EXPECT_EQ(other.open(padPort(store, 6), 38400), LinkStatus::PortFailed);
  EXPECT_EQ(report::currentFailure(),
            "COM6 (/dev/null): cannot open: Inappropriate ioctl for device: the device is not a "
            "serial port");
  // Two failed opens must leave this link closed, so the check reports that instead of a line
  // error.
  EXPECT_EQ(other.deviceCheck(), LinkStatus::NotOpen);
  link.close();
  // The same open failed above; it succeeds now because close gave up the hold on the port.
  EXPECT_EQ(other.open(padPort(store, 4), 38400), LinkStatus::Ok);
}

TEST_F(LinkOnPty, HangUpDuringAWaitFailsAtOnceAndForGood) {
  auto hangUp = std::async(std::launch::async, [this] {
    // The pause lets the test thread get into its wait first, so the hang-up meets a wait in
    // progress.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.hangUp();
  });
  const auto start = Clock::now();
  const double cpuBefore = threadCpuMs();
  // Clears earlier notes so that the text checked below comes from this failure.
  report::clearNotes();
  EXPECT_EQ(link_.receiveFrame(5000).status, LinkStatus::PortFailed);
  const double cpu = threadCpuMs() - cpuBefore;
  hangUp.get();
  // The wait ends when the line hangs up, not when its time-out runs out, and without spinning.
  EXPECT_LT(msSince(start), 100 + 100);
  // A hung-up terminal keeps reporting itself as ready, so a loop that only polled again would
  // burn processor time until the time-out.
  EXPECT_LT(cpu, 50.0);
  const std::string note = report::currentFailure();
  EXPECT_NE(note.find("COM5 (" + pty_.devicePath() + "): the line failed"), std::string::npos)
      << note;
  EXPECT_NE(note.find("hung up"), std::string::npos) << note;
  // A dead line stays dead: later waits and sends fail at once too.
  const auto again = Clock::now();
  EXPECT_EQ(link_.receiveFrame(3000).status, LinkStatus::PortFailed);
  EXPECT_EQ(link_.sendCode(0x06), LinkStatus::PortFailed);
  EXPECT_EQ(link_.deviceCheck(), LinkStatus::PortFailed);
  // The three calls share this limit, and the drain of a device check alone takes 100 ms on a
  // quiet live line, so the check must fail before it drains.
  EXPECT_LT(msSince(again), 100);
}

TEST_F(LinkOnPty, HangUpInTheMiddleOfAFrameFailsAtOnce) {
  const Bytes ack = frameOf({0x06});
  // STX and the length only: the receiver knows that 3 more bytes are due and is waiting for them
  // when the line goes.
  pty_.write(Bytes(ack.begin(), ack.begin() + 3));
  auto hangUp = std::async(std::launch::async, [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.hangUp();
  });
  const auto start = Clock::now();
  EXPECT_EQ(link_.receiveFrame(5000).status, LinkStatus::PortFailed);
  hangUp.get();
  EXPECT_LT(msSince(start), 100 + 100);
}

TEST_F(LinkOnPty, InterruptEndsAWaitAtOnce) {
  auto stopper = std::async(std::launch::async, [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    link_.interruptWaits();
  });
  const auto start = Clock::now();
  // An interrupted wait reports Timeout, so only the elapsed time tells it from a real one.
  EXPECT_EQ(link_.receiveFrame(10000).status, LinkStatus::Timeout);
  EXPECT_LT(msSince(start), 5000);
  // Joining first makes sure interruptWaits has returned before the interrupt is cleared; the
  // receive below then shows that the link works again.
  stopper.get();
  link_.clearInterrupt();
  pty_.write(frameOf({0x06}));
  EXPECT_EQ(link_.receiveFrame(1000).status, LinkStatus::Ok);
}

TEST_F(LinkOnPty, GatheredPenFramesAreAllReceivedAndAnInterruptEndsTheGather) {
  // Two whole pen frames and the start of a third come while the link gathers.
  const auto first = encodePenFrame(code::kPen, 1, 2);
  // The x values 1, 3 and 5 differ so that a lost, doubled or reordered frame shows up in the loop
  // below.
  const auto second = encodePenFrame(code::kPen, 3, 4);
  const auto third = encodePenFrame(code::kPen, 5, 6);
  Bytes stream(first.begin(), first.end());
  stream.insert(stream.end(), second.begin(), second.end());
  stream.insert(stream.end(), third.begin(), third.begin() + 3);
  auto writer = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pty_.write(stream);
  });
  link_.gatherInput(200);
  // The first part must be written before the rest of the third frame goes out, or its bytes would
  // arrive out of order.
  writer.get();
  pty_.write(Bytes(third.begin() + 3, third.end()));
  // The third frame is whole only if the 3 bytes gathered earlier were kept and joined to the
  // later ones. Payload byte 0 is the code and byte 1 is x.
  for (const int x : {1, 3, 5}) {
    const ReceivedFrame got = link_.receiveFrame(1000);
    ASSERT_EQ(got.status, LinkStatus::Ok);
    EXPECT_EQ(got.payload[1], x);
  }

  auto stopper = std::async(std::launch::async, [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    link_.interruptWaits();
  });
  const auto start = Clock::now();
  link_.gatherInput(10000);
  EXPECT_LT(msSince(start), 5000);
  stopper.get();
  link_.clearInterrupt();
}

// A COM setting may name a terminal someone uses: after the call it has the settings it had
// before (cooked, echo on, its own speed), not the pad's raw line.
TEST(LinkLineSettings, AreThoseTheLineHadBeforeOnceTheLinkCloses) {
  TempSettings settings;
  PtyPair pty;
  settings.setPort(5, pty.devicePath());
  // Stays open for the whole test and stands for the other user of the terminal.
  const int terminal = ::open(pty.devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal, &before), 0);
  // Sets flags and a speed that differ from the link's 19200 raw line, so a missing restore cannot
  // go unnoticed.
  before.c_lflag |= ECHO | ICANON | ISIG;
  ::cfsetispeed(&before, B1200);
  ::cfsetospeed(&before, B1200);
  ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &before), 0);
  // Read back because tcsetattr reports success even if only some of the changes were made; the
  // comparison needs what the terminal really holds.
  ASSERT_EQ(::tcgetattr(terminal, &before), 0);

  SettingsStore store{platformSettings()};
  PadLink link;
  ASSERT_EQ(link.open(padPort(store, 5), 19200), LinkStatus::Ok);
  termios during{};
  ASSERT_EQ(::tcgetattr(terminal, &during), 0);
  EXPECT_EQ(during.c_lflag & ECHO, 0u);  // the pad's line while the link has it
  link.close();

  termios after{};
  ASSERT_EQ(::tcgetattr(terminal, &after), 0);
  ::close(terminal);
  // Compared field by field, since the structure may hold padding bytes that mean nothing.
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(::cfgetispeed(&after), ::cfgetispeed(&before));
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
  EXPECT_EQ(std::vector<cc_t>(after.c_cc, after.c_cc + NCCS),
            std::vector<cc_t>(before.c_cc, before.c_cc + NCCS));
}

}  // namespace
}  // namespace orveka
