#include "report/call_events.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "report/failure_note.h"

namespace orveka::report {
namespace {

using Clock = std::chrono::steady_clock;

struct Events {
  std::mutex mutex;
  std::condition_variable queued;
  OrvekaEventHandler handler = nullptr;
  void* context = nullptr;
  bool callRunning = false;
  // The call under way; delivering is true only while it has a handler.
  bool delivering = false;
  bool ending = false;
  const char* function = "";
  Clock::time_point began{};
  bool padReadySent = false;
  std::deque<OrvekaEvent> queue;
  // The delivering thread sleeps on `queued`: only then is it woken (a busy one finds the
  // queue when it comes back).
  bool delivererWaits = false;
  std::size_t pensQueued = 0;
  bool handlerThrew = false;  // noted once a call: a handler that throws may throw on every event
  std::thread deliverer;
};

// True on the delivering thread: whatever runs there runs inside the handler.
thread_local bool tOnDeliveringThread = false;

Events& events() {
  static Events instance;
  return instance;
}

bool isPen(int kind) {
  return kind == ORVEKA_EVENT_PEN || kind == ORVEKA_EVENT_PEN_UP;
}

// Under the lock; true when the event was queued.
bool queueEvent(Events& e, int kind, int x, int y, int result) {
  if (!e.delivering) return false;
  if (isPen(kind)) {
    if (e.pensQueued >= kPenEventsKept) return false;
    ++e.pensQueued;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - e.began);
  OrvekaEvent event{};
  event.size = static_cast<int>(sizeof(OrvekaEvent));
  event.kind = kind;
  event.function = e.function;
  event.ms = static_cast<unsigned int>(ms.count());
  event.x = x;
  event.y = y;
  event.result = result;
  e.queue.push_back(event);
  return true;
}

// Queues the event under `lock` and wakes the delivering thread when it sleeps, after letting go
// of the lock so that the woken thread does not find it taken.
void queueAndWake(Events& e, std::unique_lock<std::mutex>& lock, int kind, int x, int y) {
  if (!queueEvent(e, kind, x, y, 0) || !e.delivererWaits) return;
  e.delivererWaits = false;
  lock.unlock();
  e.queued.notify_one();
}

void send(int kind, int x = -1, int y = -1) {
  Events& e = events();
  std::unique_lock lock(e.mutex);
  queueAndWake(e, lock, kind, x, y);
}

const char* kindName(int kind) {
  switch (kind) {
    case ORVEKA_EVENT_CALL_STARTED:
      return "CALL_STARTED";
    case ORVEKA_EVENT_PAD_READY:
      return "PAD_READY";
    case ORVEKA_EVENT_REQUEST_TAKEN:
      return "REQUEST_TAKEN";
    case ORVEKA_EVENT_PEN:
      return "PEN";
    case ORVEKA_EVENT_PEN_UP:
      return "PEN_UP";
    case ORVEKA_EVENT_SIGN_RESTARTED:
      return "SIGN_RESTARTED";
    case ORVEKA_EVENT_WINDOW_OPENED:
      return "WINDOW_OPENED";
    case ORVEKA_EVENT_WINDOW_CLOSED:
      return "WINDOW_CLOSED";
    case ORVEKA_EVENT_CALL_ENDED:
      return "CALL_ENDED";
    default:
      return "an event";
  }
}

// A C++ handler may throw, and an exception that leaves the delivering thread ends the POS
// program: it stops here, the event counts as delivered, and the call's error line says so.
void handOver(Events& e, OrvekaEventHandler handler, const OrvekaEvent& event, void* context) {
  try {
    handler(&event, context);
  } catch (...) {
    const std::lock_guard lock(e.mutex);
    if (!e.handlerThrew) {
      e.handlerThrew = true;
      notePartialFailure(std::string("the event handler threw an exception on ") +
                         kindName(event.kind) +
                         " (the event counts as delivered; the call went on)");
    }
  }
}

// The delivering thread: the handler runs outside the lock, so whatever it calls (orveka_cancel,
// a refused export) never waits on the queue.
void deliver() {
  tOnDeliveringThread = true;
  Events& e = events();
  std::unique_lock lock(e.mutex);
  for (;;) {
    while (e.queue.empty() && !e.ending) {
      e.delivererWaits = true;
      e.queued.wait(lock);
    }
    e.delivererWaits = false;
    if (e.queue.empty()) return;
    const OrvekaEvent event = e.queue.front();
    e.queue.pop_front();
    if (isPen(event.kind)) --e.pensQueued;
    const OrvekaEventHandler handler = e.handler;
    void* context = e.context;
    lock.unlock();
    handOver(e, handler, event, context);
    lock.lock();
  }
}

}  // namespace

bool setEventHandler(OrvekaEventHandler handler, void* context) {
  Events& e = events();
  const std::lock_guard lock(e.mutex);
  if (e.callRunning) return false;
  e.handler = handler;
  e.context = handler != nullptr ? context : nullptr;
  return true;
}

void eventsCallBegin(const char* function) {
  Events& e = events();
  const std::lock_guard lock(e.mutex);
  e.callRunning = true;
  e.function = function;
  e.began = Clock::now();
  e.padReadySent = false;
  e.ending = false;
  e.queue.clear();
  e.pensQueued = 0;
  e.handlerThrew = false;
  e.delivering = e.handler != nullptr;
  if (!e.delivering) return;
  queueEvent(e, ORVEKA_EVENT_CALL_STARTED, -1, -1, 0);
  try {
    e.deliverer = std::thread(deliver);
  } catch (const std::system_error&) {
    // No thread to be had: the call runs unwatched rather than not at all.
    e.delivering = false;
    e.queue.clear();
  }
}

void eventsCallEnd(int result) {
  Events& e = events();
  std::thread deliverer;
  {
    const std::lock_guard lock(e.mutex);
    queueEvent(e, ORVEKA_EVENT_CALL_ENDED, -1, -1, result);
    e.ending = true;
    e.queued.notify_one();
    deliverer = std::move(e.deliverer);
  }
  if (deliverer.joinable()) deliverer.join();
  const std::lock_guard lock(e.mutex);
  e.delivering = false;
  e.callRunning = false;
}

bool onDeliveringThread() {
  return tOnDeliveringThread;
}

bool eventsDelivering() {
  Events& e = events();
  const std::lock_guard lock(e.mutex);
  return e.delivering;
}

void padReady() {
  Events& e = events();
  std::unique_lock lock(e.mutex);
  if (e.padReadySent) return;
  e.padReadySent = true;
  queueAndWake(e, lock, ORVEKA_EVENT_PAD_READY, -1, -1);
}

void requestTaken() {
  send(ORVEKA_EVENT_REQUEST_TAKEN);
}

void signRestarted() {
  send(ORVEKA_EVENT_SIGN_RESTARTED);
}

void windowOpened() {
  send(ORVEKA_EVENT_WINDOW_OPENED);
}

void windowClosed() {
  send(ORVEKA_EVENT_WINDOW_CLOSED);
}

void penPoint(int x, int y) {
  send(ORVEKA_EVENT_PEN, x, y);
}

void penUp() {
  send(ORVEKA_EVENT_PEN_UP);
}

}  // namespace orveka::report
