/*
 * Receives the library's events for one call and turns them into console output. The constructor
 * registers deliver with this object as its context; deliver passes events to take, which says
 * lines at once but only records strokes. tick, on another thread, copies the picture under
 * strokesMutex_ and draws it after the lock is released, so a slow terminal does not hold that
 * lock. The library keeps a pointer to this object, so it must outlive the call.
 */
#include "call_event_watch.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace orveka::signpad {
namespace {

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
      return nullptr;
  }
}

}  // namespace

std::string eventJson(const OrvekaEvent& event) {
  nlohmann::ordered_json out;
  const char* name = kindName(event.kind);
  if (name != nullptr) {
    out["kind"] = name;
  } else {
    out["kind"] = event.kind;
  }
  // A null pointer cannot be made into a JSON string, so it becomes an empty one.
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
  // If the handler is refused, installed_ stays false and the destructor leaves the handler in
  // place alone.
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
      announced_ = true;
      break;
    case ORVEKA_EVENT_PEN: {
      const std::lock_guard<std::mutex> lock(strokesMutex_);
      strokes_.point(event.x, event.y);
      // pen_ stays true from the first point on, so after a restart tick still draws, now the
      // emptied picture; before a first point it draws nothing.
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
    if (!strokesChanged_ || !pen_) return;
    // Cleared under the same lock that covers the copy: a point that comes later sets the flag
    // again and is drawn at the next tick.
    strokesChanged_ = false;
    image = strokes_.image();
  }
  console_.draw(image);
}

}  // namespace orveka::signpad
