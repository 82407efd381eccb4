// Figures for one signature over the pad simulator with pen frames at the line's full rate:
// how long after a pen frame's arrival its segment is on the canvas, and how much time
// sign_call spends on its own beyond the protocol's fixed waits and the simulated pad's pauses.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "OrvekaSignPad.h"
#include "settings/settings_backend.h"
#include "settings/settings_store.h"
#include "sim/pad_simulator.h"
#include "support/pty_pair.h"
#include "support/sign_keys.h"
#include "ui/window_backend.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kPort = 5;
constexpr int kRuns = 10;

// The protocol's own waits in one PDX-5000 capture, in milliseconds.
constexpr double kDrain = 100;   // every request first waits this long for stale input
constexpr double kPenUp = 1000;  // the pen-up timer that confirms

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The simulator stamps a frame it sends when its first byte goes out, and on a paced line lets
// each further byte out 10 bits later.
Clock::time_point arrival(const orveka::sim::RecordedFrame& frame) {
  return frame.at + std::chrono::microseconds(static_cast<long long>(frame.bytes.size() - 1) *
                                              10'000'000 / 38400);
}

struct Figures {
  double median, p90, max;
};

Figures figuresOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values[values.size() * 9 / 10], values.back()};
}

void print(const char* what, const Figures& f) {
  std::printf("%-48s median %7.3f ms   p90 %7.3f ms   max %7.3f ms\n", what, f.median, f.p90,
              f.max);
}

// A window backend that shows nothing and notes when the signature area changed, with the
// picture it then had: the window shows several points in one redraw.
class CanvasClock final : public orveka::ui::WindowBackend {
 public:
  const char* name() const override { return "canvas clock"; }
  std::unique_ptr<orveka::ui::BackendWindow> create(const orveka::ui::DialogTemplate&,
                                                    orveka::ui::DialogInput& input) override {
    return std::make_unique<Window>(*this, input);
  }
  struct Change {
    Clock::time_point at;
    std::vector<std::uint8_t> rows;  // 16 bytes a row, leftmost pixel in the top bit
    bool ink(int x, int y) const {
      return (rows[static_cast<std::size_t>(y * 16 + x / 8)] & (0x80u >> (x % 8))) != 0;
    }
  };
  std::vector<Change> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(changes_, {});
  }

 private:
  class Window final : public orveka::ui::BackendWindow {
   public:
    Window(CanvasClock& clock, orveka::ui::DialogInput& input) : clock_(clock), input_(input) {}
    void show() override {}
    void setItemText(int, std::string_view) override {}
    void enableItem(int, bool) override {}
    void pictureChanged(int controlId) override {
      Change change{Clock::now(), {}};
      int width = 0;
      int height = 0;
      input_.itemPicture(controlId, &width, &height, &change.rows);
      const std::lock_guard lock(clock_.mutex_);
      clock_.changes_.push_back(std::move(change));
    }

   private:
    CanvasClock& clock_;
    orveka::ui::DialogInput& input_;
  };

  std::mutex mutex_;
  std::vector<Change> changes_;
};

}  // namespace

int main() {
  using namespace orveka;
  test::TempSettings settings;
  settings.setModel("PDX-5000");
  test::storeTestSignKeys(settings);
  sim::SimOptions options;
  options.pacingBaud = 38400;
  options.penGapMs = 0;
  sim::PadSimulator pad(options);
  settings.setPort(kPort, pad.devicePath());
  CanvasClock canvasClock;
  ui::installBackend(&canvasClock);
  const std::string bmp = settings.root() + "/bench.bmp";
  // Three strokes of 128 points each, sent once the pen reader is reading.
  std::vector<sim::Stroke> strokes;
  for (int row = 0; row < 3; ++row) {
    sim::Stroke stroke;
    for (int x = 0; x < 128; ++x) {
      stroke.push_back(
          {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(12 + row * 18 + (x / 4) % 8)});
    }
    strokes.push_back(stroke);
  }
  const sim::Signature signature = sim::Signature::fromStrokes(strokes);
  constexpr int kSignsAfterMs = 800;

  std::vector<double> penDelays;
  std::vector<double> ownTimes;
  std::vector<double> penUpTimes;   // the pen-up timer's start beyond the pen-up's arrival
  std::vector<double> bitmapTimes;  // sign data decoded and the BMP written, with its fsyncs
  double firstCall = 0;
  std::size_t points = 0;
  // Run 0 is the process's first call (cold caches, first thread, first files); it is shown on
  // its own and left out of the figures.
  for (int run = 0; run <= kRuns; ++run) {
    pad.clearRecords();
    canvasClock.take();
    pad.customer().signs(signature, kSignsAfterMs);
    char serial[16];
    unsigned char signData[1536];
    unsigned char trailer[32];
    const auto called = Clock::now();
    const int rc = sign_call(kPort, 38400, "12000", serial, signData, trailer, bmp.c_str());
    const auto returned = Clock::now();
    if (rc <= 0) {
      std::fprintf(stderr, "sign_call returned %d\n", rc);
      return 1;
    }

    // Every pen point's segment: the first redraw whose picture has ink at the point (the
    // strokes run left to right, so only its own segment reaches its pixel first).
    const auto sent = pad.sent();
    const auto changes = canvasClock.take();
    for (const sim::RecordedFrame& frame : sent) {
      if (!frame.isPen() || frame.bytes[2] == 0xEF) continue;
      const int x = frame.bytes[2];
      const int y = frame.bytes[3];
      const auto shown = std::find_if(changes.begin(), changes.end(),
                                      [&](const CanvasClock::Change& c) { return c.ink(x, y); });
      if (shown == changes.end()) {
        std::fprintf(stderr, "the point (%d, %d) was never shown\n", x, y);
        return 1;
      }
      if (run > 0) {
        penDelays.push_back(ms(shown->at - arrival(frame)));
        ++points;
      }
    }

    // The gaps in which the library, not the pad, was due to act, less their fixed waits.
    const auto received = pad.received();
    const auto firstReceived = [&](std::uint8_t code) {
      return std::find_if(received.begin(), received.end(),
                          [code](const sim::RecordedFrame& f) { return f.code() == code; });
    };
    const auto firstSent = [&](std::uint8_t code) {
      return std::find_if(sent.begin(), sent.end(),
                          [code](const sim::RecordedFrame& f) { return f.code() == code; });
    };
    const auto lastPen =
        std::find_if(sent.rbegin(), sent.rend(), [](const auto& f) { return f.isPen(); });
    const auto check = firstReceived(0xA0);
    const auto ack = firstSent(0x06);
    const auto start = firstReceived(0xA7);
    const auto request = firstReceived(0xA2);
    const auto answer = firstSent(0xB2);
    const auto end = firstReceived(0x04);
    const auto closing = received.end() - 1;
    const auto lastAck =
        std::find_if(sent.rbegin(), sent.rend(), [](const auto& f) { return f.code() == 0x06; });
    const double parts[] = {
        ms(check->startedAt - called) - kDrain,
        ms(start->startedAt - ack->at) - kDrain,
        ms(request->startedAt - arrival(*lastPen)) - kPenUp - kDrain,
        ms(end->startedAt - arrival(*answer)),
        ms(closing->startedAt - end->at) - kDrain,  // sign data decoded, BMP written
        ms(returned - arrival(*lastAck)),
    };
    double own = 0;
    for (const double part : parts) own += part;
    if (std::getenv("SIGN_BENCH_PARTS") != nullptr) {
      for (const double part : parts) std::printf("%8.3f", part);
      std::printf("\n");
    }
    if (run == 0) {
      firstCall = own;
    } else {
      ownTimes.push_back(own);
      penUpTimes.push_back(parts[2]);
      bitmapTimes.push_back(parts[4]);
    }
  }

  std::printf(
      "sign_call over a pseudo-terminal at 38400 baud, pen frames back to back, %d runs "
      "(%zu pen points)\n",
      kRuns, points);
  print("pen frame arrival -> its segment on the screen", figuresOf(penDelays));
  print("sign_call's own time beyond the fixed waits", figuresOf(ownTimes));
  std::printf("%-48s (goal: median < 1 ms plus the fsyncs below; TMPDIR=/dev/shm for tmpfs)\n", "");
  std::printf("%-48s %7.3f ms\n", "the same, the process's first call", firstCall);
  print("of which last pen-up -> sign data request", figuresOf(penUpTimes));
  print("of which sign data -> BMP written (fsyncs)", figuresOf(bitmapTimes));

  // The opening's settings write is flushed to disk; on a busy disk it is most of the spread.
  std::vector<double> writes;
  SettingsStore store(platformSettings());
  for (int i = 0; i < kRuns; ++i) {
    const auto before = Clock::now();
    store.writeSignMode("0");
    writes.push_back(ms(Clock::now() - before));
  }
  print("of which the New-Sign write alone", figuresOf(writes));
  ui::installBackend(nullptr);
  return 0;
}
