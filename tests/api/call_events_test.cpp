// The caller's event handler through the exports: the order of a signature's events, every pen
// point the pad sent, a slow handler, and a handler that calls the library back.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OrvekaSignPad.h"
#include "sign/sign_call_fixture.h"

namespace orveka::test {
namespace {

// What a handler saw, copied out as it came.
struct Seen {
  int kind;
  std::string function;
  unsigned ms;
  int x;
  int y;
  int result;
  int size;
};

// Shared by a test and its handler. Tests set sleepMs and react before a call starts, which is why
// record reads those two without the lock.
struct EventLog {
  std::mutex mutex;
  std::vector<Seen> events;
  int sleepMs = 0;
  std::function<void(const OrvekaEvent&)> react;
  bool overlapped = false;
  bool inside = false;

  // Returns a copy, so a later call or a clear of the log does not alter what the test holds.
  std::vector<Seen> taken() {
    const std::lock_guard lock(mutex);
    return events;
  }
};

// The mutex is let go while react and the sleep run, but inside stays true. A second entry in that
// time therefore gets in and sets overlapped, where a lock held throughout would only make it wait
// and hide the overlap.
void ORVEKA_CALL record(const OrvekaEvent* event, void* context) {
  auto* log = static_cast<EventLog*>(context);
  {
    const std::lock_guard lock(log->mutex);
    if (log->inside) log->overlapped = true;
    log->inside = true;
    log->events.push_back(
        {event->kind, event->function, event->ms, event->x, event->y, event->result, event->size});
  }
  if (log->react) log->react(*event);
  if (log->sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(log->sleepMs));
  const std::lock_guard lock(log->mutex);
  log->inside = false;
}

// The kinds in order, each run of pen events as one PEN.
std::vector<int> outline(const std::vector<Seen>& events) {
  // The number of points differs between signatures, so runs are folded to compare with one fixed
  // list: PAD_READY, PEN, PEN, PEN_UP, PEN becomes PAD_READY, PEN.
  std::vector<int> kinds;
  for (const Seen& e : events) {
    const int kind = e.kind == ORVEKA_EVENT_PEN_UP ? ORVEKA_EVENT_PEN : e.kind;
    if (kind == ORVEKA_EVENT_PEN && !kinds.empty() && kinds.back() == ORVEKA_EVENT_PEN) continue;
    kinds.push_back(kind);
  }
  return kinds;
}

struct Point {
  int x;
  int y;  // both -1: a pen-up
  bool operator==(const Point&) const = default;
};

// Keeps the points in order with pen-ups as {-1, -1}, the same form penFramesSent gives, so the
// two lists compare directly.
std::vector<Point> penEvents(const std::vector<Seen>& events) {
  std::vector<Point> points;
  for (const Seen& e : events) {
    if (e.kind == ORVEKA_EVENT_PEN) points.push_back({e.x, e.y});
    if (e.kind == ORVEKA_EVENT_PEN_UP) points.push_back({-1, -1});
  }
  return points;
}

class CallEvents : public SignCall {
 protected:
  CallEvents() { EXPECT_EQ(orveka_set_event_handler(record, &log), 0); }
  // The library holds a pointer to log, so the handler is taken out before that member is
  // destroyed.
  ~CallEvents() override { orveka_set_event_handler(nullptr, nullptr); }

  // The pen frames the pad sent, as the events give them (PDX-5000 sends each point once).
  std::vector<Point> penFramesSent() const {
    std::vector<Point> points;
    for (const sim::RecordedFrame& frame : pad->sent()) {
      if (!frame.isPen()) continue;
      const int x = frame.bytes[2];
      const int y = frame.bytes[3];
      // Both bytes must be 0xEF for a pen-up; a point with just one coordinate of 239 stays a
      // point.
      points.push_back(x == 0xEF && y == 0xEF ? Point{-1, -1} : Point{x, y});
    }
    return points;
  }

  EventLog log;
};

// What outline gives for one complete signature, whatever its number of strokes.
const std::vector<int> kSignatureOutline = {ORVEKA_EVENT_CALL_STARTED,  ORVEKA_EVENT_PAD_READY,
                                            ORVEKA_EVENT_REQUEST_TAKEN, ORVEKA_EVENT_WINDOW_OPENED,
                                            ORVEKA_EVENT_PEN,           ORVEKA_EVENT_WINDOW_CLOSED,
                                            ORVEKA_EVENT_CALL_ENDED};

TEST_F(CallEvents, ASignatureSendsItsStepsInOrderAndEveryPointThePadSent) {
  pad->customer().signs(*sim::Signature::builtIn("initials"));
  const int length = call("50000");
  ASSERT_GT(length, 0);

  const std::vector<Seen> events = log.taken();
  EXPECT_EQ(outline(events), kSignatureOutline);
  // The closing event carries the same number the export returned.
  EXPECT_EQ(events.back().result, length);
  EXPECT_FALSE(log.overlapped);
  const std::vector<Point> sent = penFramesSent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(penEvents(events), sent);
  unsigned lastMs = 0;
  for (const Seen& e : events) {
    EXPECT_EQ(e.function, "sign_call");
    EXPECT_EQ(e.size, static_cast<int>(sizeof(OrvekaEvent)));
    EXPECT_GE(e.ms, lastMs);
    lastMs = e.ms;
    // Pen-up events fall under this too: only PEN carries a position.
    if (e.kind != ORVEKA_EVENT_PEN) {
      EXPECT_EQ(e.x, -1);
    }
    if (e.kind != ORVEKA_EVENT_CALL_ENDED) {
      EXPECT_EQ(e.result, 0);
    }
  }
  // Without a handler a call sends nothing and runs as before.
  ASSERT_EQ(orveka_set_event_handler(nullptr, nullptr), 0);
  pad->customer().signs(*sim::Signature::builtIn("initials"));
  EXPECT_EQ(call("50000"), length);
  // An unchanged count shows that the second call added nothing to the log.
  EXPECT_EQ(log.taken().size(), events.size());
}

// Three strokes of 40 points each: far more than a handler that sleeps 50 ms per event takes
// in the second the pen-up timer waits.
sim::Signature longSignature() {
  std::vector<sim::Stroke> strokes;
  for (int s = 0; s < 3; ++s) {
    sim::Stroke stroke;
    for (int i = 0; i < 40; ++i) {
      // x runs from 4 to 121 and y from 8 to 47, so the values fit a byte and no point can be
      // mistaken for the 0xEF pen-up pair.
      stroke.push_back(
          {static_cast<std::uint8_t>(4 + 3 * i), static_cast<std::uint8_t>(8 + 16 * s + (i % 8))});
    }
    strokes.push_back(stroke);
  }
  return sim::Signature::fromStrokes(strokes);
}

TEST_F(CallEvents, AHandlerThatSleepsLosesNoPointAndChangesNoResult) {
  const sim::Signature signature = longSignature();
  pad->customer().signs(signature);
  const int quick = call("50000");
  ASSERT_GT(quick, 0);
  const std::vector<Point> quickPoints = penEvents(log.taken());
  // Three strokes of 40 points with one pen-up each: 3 * 41 = 123.
  ASSERT_EQ(quickPoints.size(), 123u);

  // Drops the quick run's events so the slow run is compared alone. At 50 ms each, its 123 pen
  // events keep the handler busy for over six seconds.
  log.events.clear();
  log.sleepMs = 50;
  pad->customer().signs(signature);
  EXPECT_EQ(call("50000"), quick);
  const std::vector<Seen> events = log.taken();
  EXPECT_EQ(outline(events), kSignatureOutline);
  EXPECT_EQ(penEvents(events), quickPoints);
  EXPECT_FALSE(log.overlapped);
}

std::string lastErrorLine() {
  char line[256] = {};
  orveka_last_error(line, sizeof line);
  return line;
}

TEST_F(CallEvents, AnotherExportFromTheHandlerIsRefusedAndNothingHangs) {
  int inner = 0;
  int handlerSet = 0;
  int limitSet = 0;
  std::string reason;
  std::string limitReason;
  log.react = [&](const OrvekaEvent& event) {
    if (event.kind != ORVEKA_EVENT_REQUEST_TAKEN) return;
    char result[40] = {};
    inner = keypad_call(kSignPort, 38400, result);
    reason = lastErrorLine();
    handlerSet = orveka_set_event_handler(nullptr, nullptr);
    // A limit of 1 ms taken by the running call would end its sign data wait at once.
    orveka_last_error(nullptr, 0);
    limitSet = orveka_set_wait_limit(1);
    limitReason = lastErrorLine();
  };
  pad->customer().signs(*sim::Signature::builtIn("initials"));
  auto running = start("50000");
  ASSERT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_GT(running.get(), 0);
  EXPECT_EQ(inner, ORVEKA_PORT_FAILED);
  EXPECT_EQ(reason, "another call is running");
  EXPECT_EQ(handlerSet, -1);  // not while the call runs
  EXPECT_EQ(limitSet, ORVEKA_NOT_CHANGED);
  EXPECT_EQ(limitReason, "another call is running");
  EXPECT_EQ(orveka_set_wait_limit(0), 0);  // the process's limit is still none
  // The refused call sent no events of its own: one CALL_STARTED, one CALL_ENDED.
  EXPECT_EQ(outline(log.taken()), kSignatureOutline);
}

TEST_F(CallEvents, OrvekaCancelFromTheHandlerEndsTheCallAsCancelled) {
  int cancelled = 0;
  log.react = [&](const OrvekaEvent& event) {
    // Once orveka_cancel has returned 1, later pen events leave it alone; after a 0 the next point
    // would try again.
    if (event.kind == ORVEKA_EVENT_PEN && cancelled == 0) cancelled = orveka_cancel();
  };
  pad->customer().signs(*sim::Signature::builtIn("initials"));
  auto running = start("50000");
  ASSERT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(running.get(), ORVEKA_CANCELLED);
  EXPECT_EQ(cancelled, 1);
  const std::vector<Seen> events = log.taken();
  ASSERT_FALSE(events.empty());
  // A cancelled call still closes with CALL_ENDED, carrying the cancel code as its result.
  EXPECT_EQ(events.back().kind, ORVEKA_EVENT_CALL_ENDED);
  EXPECT_EQ(events.back().result, ORVEKA_CANCELLED);
}

// A C++ handler that throws: without a catch on the delivering thread the program ends.
struct ThrowingLog {
  EventLog log;
  int throwOn = 0;  // an event kind, or 0 for every one
};

void ORVEKA_CALL recordThenThrow(const OrvekaEvent* event, void* context) {
  auto* throwing = static_cast<ThrowingLog*>(context);
  record(event, &throwing->log);
  if (throwing->throwOn == 0 || throwing->throwOn == event->kind) {
    throw std::runtime_error("the POS program's handler failed");
  }
}

TEST_F(CallEvents, AHandlerThatThrowsEndsNothingAndTheLineSaysSo) {
  const struct {
    const char* name;
    int throwOn;
    const char* line;
  } cases[] = {
      {"on every event", 0,
       "the event handler threw an exception on CALL_STARTED (the event counts as delivered; the "
       "call went on)"},
      {"on CALL_ENDED", ORVEKA_EVENT_CALL_ENDED,
       "the event handler threw an exception on CALL_ENDED (the event counts as delivered; the "
       "call went on)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ThrowingLog throwing;
    throwing.throwOn = c.throwOn;
    ASSERT_EQ(orveka_set_event_handler(recordThenThrow, &throwing), 0);
    pad->customer().signs(*sim::Signature::builtIn("initials"));
    // The error line is the calling thread's: read it there.
    auto running = std::async(std::launch::async, [this] {
      const int result = call("50000");
      return std::make_pair(result, lastErrorLine());
    });
    ASSERT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto [length, line] = running.get();
    EXPECT_GT(length, 0);
    EXPECT_EQ(line, c.line);
    // Every event was still delivered, in order, the last one with the call's result.
    const std::vector<Seen> events = throwing.log.taken();
    EXPECT_EQ(outline(events), kSignatureOutline);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().result, length);

    // A call that fails keeps its own reason: the handler's throw is only a part that failed.
    EXPECT_EQ(keypad_callA(kSignPort, 38400, nullptr), ORVEKA_REQUEST_FAILED);
    EXPECT_EQ(lastErrorLine(), "an argument the call needs is NULL");
    ASSERT_EQ(orveka_set_event_handler(nullptr, nullptr), 0);
  }
}

TEST_F(CallEvents, AWindowlessCallAndARefusedArgumentStillStartAndEnd) {
  // One call succeeds without opening a window, the other is refused for its null result buffer.
  // Both must send exactly a start and an end, with the returned value in the end event.
  const struct {
    const char* function;
    std::function<int()> call;
    int result;
  } cases[] = {
      {"set_signpad", [] { return set_signpad("PDX-5000\0\0"); }, ORVEKA_OK},
      {"keypad_callA", [] { return keypad_callA(kSignPort, 38400, nullptr); },
       ORVEKA_REQUEST_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.function);
    // Each case starts from an empty log, so the count of two covers its own events alone.
    log.events.clear();
    EXPECT_EQ(c.call(), c.result);
    const std::vector<Seen> events = log.taken();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, ORVEKA_EVENT_CALL_STARTED);
    EXPECT_EQ(events[1].kind, ORVEKA_EVENT_CALL_ENDED);
    EXPECT_EQ(events[1].result, c.result);
    EXPECT_EQ(events[0].function, c.function);
  }
}

}  // namespace
}  // namespace orveka::test
