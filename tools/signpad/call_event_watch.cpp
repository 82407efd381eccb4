/*
 * Takes the library's events for one call and turns them into lines on the console and strokes for
 * the live drawing. Events enter through deliver, and take stores the pen's points under a lock.
 * The watcher's thread calls tick, which draws them when they changed. The object must outlive the
 * call, since the library holds a pointer to it.
 */
#include "call_event_watch.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "event_names.h"

namespace orveka::signpad {

std::string eventJson(const OrvekaEvent& event) {
  nlohmann::ordered_json out;
  const calls::EventName* name = calls::eventNamed(event.kind);
  if (name != nullptr) {
    out["kind"] = name->header;
  } else {
    out["kind"] = event.kind;
  }
  out["function"] = event.function != nullptr ? event.function : "";
  out["ms"] = event.ms;
  out["x"] = event.x;
  out["y"] = event.y;
  out["result"] = event.result;
  return out.dump();
}

CallEventWatch::CallEventWatch(std::string waitingFor, int port, bool eventLines,
                               CallConsole& console)
    : waitingFor_(std::move(waitingFor)), port_(port), eventLines_(eventLines), console_(console) {
  // Remembered so that the destructor does not clear a handler this object failed to set.
  installed_ = orveka_set_event_handler(&CallEventWatch::deliver, this) == 0;
}

CallEventWatch::~CallEventWatch() {
  // The call has returned, so every one of its events was delivered: none can still come.
  if (installed_) orveka_set_event_handler(nullptr, nullptr);
}

void ORVEKA_CALL CallEventWatch::deliver(const OrvekaEvent* event, void* context) {
  // Nothing may unwind into the library's thread.
  try {
    if (event != nullptr && context != nullptr) static_cast<CallEventWatch*>(context)->take(*event);
  } catch (...) {
  }
}

void CallEventWatch::take(const OrvekaEvent& event) {
  if (eventLines_) console_.say(eventJson(event));
  switch (event.kind) {
    case ORVEKA_EVENT_REQUEST_TAKEN:
      // A retry takes the request again: the wait was said once.
      if (!announced_ && !waitingFor_.empty()) {
        console_.say("waiting for " + waitingFor_ + " on COM" + std::to_string(port_) +
                     " ... Ctrl-C to cancel");
      }
      // Set even when there is no wait to announce.
      announced_ = true;
      break;
    case ORVEKA_EVENT_PEN: {
      const std::lock_guard<std::mutex> lock(strokesMutex_);
      strokes_.point(event.x, event.y);
      strokesChanged_ = pen_ = true;
      break;
    }
    case ORVEKA_EVENT_PEN_UP: {
      const std::lock_guard<std::mutex> lock(strokesMutex_);
      strokes_.penUp();
      break;
    }
    case ORVEKA_EVENT_SIGN_RESTARTED: {
      const std::lock_guard<std::mutex> lock(strokesMutex_);
      strokes_.clear();
      strokesChanged_ = true;
      break;
    }
    default:
      break;
  }
}

void CallEventWatch::tick() {
  SignRowImage image;
  {
    const std::lock_guard<std::mutex> lock(strokesMutex_);
    // pen_ stays set after a restart, so the emptied drawing is shown too. Before the first pen
    // point nothing is drawn.
    if (!strokesChanged_ || !pen_) return;
    strokesChanged_ = false;
    // Copied under the lock and drawn after it, so a slow terminal does not hold up the thread
    // that delivers pen points.
    image = strokes_.image();
  }
  console_.draw(image);
}

}  // namespace orveka::signpad
