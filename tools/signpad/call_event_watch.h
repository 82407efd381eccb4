#pragma once

#include <mutex>
#include <string>

#include "OrvekaSignPad.h"
#include "call_console.h"
#include "pen_drawing.h"

namespace orveka::signpad {

// The library's events for one call, taken by the tool's handler for as long as this lives:
// the wait for the customer is announced once the pad took the request, the pen's strokes are
// kept for the live drawing, and with `eventLines` every event is a JSON line on standard error.
class CallEventWatch {
 public:
  // `waitingFor` empty: the call announces no wait.
  CallEventWatch(std::string waitingFor, int port, bool eventLines, CallConsole& console);
  ~CallEventWatch();
  CallEventWatch(const CallEventWatch&) = delete;
  CallEventWatch& operator=(const CallEventWatch&) = delete;

  // False when the handler could not be set (a call of another thread runs).
  bool watching() const { return installed_; }
  // Called about every 20 ms on the watcher's thread: draws the strokes when they changed.
  void tick();

 private:
  static void ORVEKA_CALL deliver(const OrvekaEvent* event, void* context);
  void take(const OrvekaEvent& event);

  const std::string waitingFor_;
  const int port_;
  const bool eventLines_;
  CallConsole& console_;
  bool installed_ = false;
  bool announced_ = false;  // on the library's delivering thread only

  std::mutex strokesMutex_;
  PenDrawing strokes_;
  bool strokesChanged_ = false;
  bool pen_ = false;  // a pen point came: the drawing is up
};

// An event as one JSON object: kind (the header's name without ORVEKA_EVENT_, or its number for
// a kind newer than this tool), function, ms, x, y, result.
std::string eventJson(const OrvekaEvent& event);

}  // namespace orveka::signpad
