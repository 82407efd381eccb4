#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "call_inputs.h"

namespace orveka::bridge {

// One call of the library, checked and ready to run: the bridge method that asked for it, the
// COM port and speed, and its inputs (texts as the client sent them, in UTF-8; the picture as
// its bytes).
struct PadRequest {
  std::string method;
  int port = 0;
  int speed = 38400;
  calls::CallInputs inputs;
  int waitLimit = 0;  // milliseconds; 0: the library's own, unbounded wait
  // The page's own name for the call ("" none): the bridge runs one exchange per name, ever.
  std::string callId;
  long long notAfter = 0;  // Unix time in ms after which it must not start; 0: none
  int resumeMs = 5000;     // how long a named call outlives its connection, for a re-attach

  // What makes two requests the same call: the method and every input the pad would see (not
  // the connection's wait limit, nor the deadline and grace, which a retry may renew).
  std::string fingerprint() const;
};

// An event of the call under way, as the notification's params: kind, function, ms, x, y,
// result. Called from the library's threads, one at a time, in order.
using EventSink = std::function<void(const nlohmann::json& event)>;

// What a call gave: the export's result, the library's error line, the outputs for the client
// and the same outputs masked for the bridge's log (PIN fields, passwords, card data).
struct CallOutcome {
  std::string function;  // the export's name
  int result = 0;
  std::string errorLine;
  nlohmann::json outputs = nlohmann::json::object();
  std::string maskedOutputs;
  std::string reason;  // the library's name of the failure's kind ("BUSY"), where it gives one
  bool failed() const { return result < 0; }
};

// The library as the bridge sees it. The bridge runs one call at a time; cancel() may come from
// any thread while a call runs.
class PadCalls {
 public:
  virtual ~PadCalls() = default;
  virtual std::string version() = 0;
  // Runs the call; its events go to `onEvent` while it runs.
  virtual CallOutcome run(const PadRequest& request, const EventSink& onEvent) = 0;
  // 1 when a wait was ended, 0 when there was none to end (as orveka_cancel).
  virtual int cancel() = 0;
};

}  // namespace orveka::bridge
