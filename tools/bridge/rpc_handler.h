#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pad_calls.h"

namespace orveka::bridge {

// The bridge's own JSON-RPC error codes; a library failure's code is its result (-1 ... -6).
enum RpcError : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kBusy = -32001,             // another call is running (from any connection)
  kTooManyRequests = -32002,  // more than the requests a second a connection may send
  kNotAllowed = -32003,       // what this connection may not do (cancel another origin's call)
  kExpired = -32004,          // its notAfter passed before it could start: the pad never saw it
  kCallIdMismatch = -32005,   // the callId names a call of another method or other parameters
  kUnknownCall = -32006,      // attach to a callId the bridge does not know (or no longer)
};

// What a request asks of the bridge's named calls rather than of the pad.
struct CallQuery {
  enum class Kind { Attach, Status, Cancel };
  Kind kind = Kind::Status;
  std::string callId;
  unsigned long long afterSeq = 0;  // attach: the events after this one
};

// What the handler needs from its surroundings besides the library.
struct RpcContext {
  int defaultPort = 1;
  // The pad's port as the settings now say (they may be read again); defaultPort when not given.
  std::function<int()> padPort;
  std::function<nlohmann::json()> status;  // the bridge's status object
  // Whether this connection may cancel the call under way (none of another origin's).
  std::function<bool()> mayCancel;
  // Unix time in milliseconds, for notAfter (the system clock when not given).
  std::function<long long()> unixMs;
};

// One message taken: a reply to send now, or a call to run (one at a time) whose outcome
// becomes the reply. A notification (no id) gets no reply.
// NOLINTNEXTLINE(bugprone-exception-escape): its members' moves allocate only on copy
struct RpcStep {
  std::optional<std::string> reply;
  std::optional<PadRequest> call;
  std::optional<CallQuery> query;  // for the bridge's call desk
  nlohmann::json id;
  bool notification = false;
};

// JSON-RPC 2.0 over one connection's text messages (one handler a connection): parses and checks
// every request before anything reaches the library (the pad's methods by the table of calls,
// call_table.h); runs the calls that need no pad (version, status, cancel, setWaitLimit) at once.
// Pure but for the PadCalls it is given.
class RpcHandler {
 public:
  RpcHandler(PadCalls& pad, RpcContext context);

  RpcStep take(std::string_view text);
  // take(), and a call run at once: for the fuzz target and the tests.
  std::string handle(std::string_view text);

  // The id of a request, or null when it has none that may be echoed: for the refusals made
  // before a request is taken.
  static nlohmann::json idOf(std::string_view text);

  // The wait limit this connection set (setWaitLimit), in milliseconds, for its calls.
  int waitLimit() const { return waitLimit_; }

  static std::string resultReply(const nlohmann::json& id, const nlohmann::json& result);
  static std::string errorReply(const nlohmann::json& id, int code, const std::string& message);
  // A call's outcome: its outputs, or the library's failure as the error.
  static std::string callReply(const nlohmann::json& id, const CallOutcome& outcome);
  // The outcome as the reply's member, "result":{...} or "error":{...}: kept as these bytes for
  // a replay.
  static std::string outcomeMember(const CallOutcome& outcome);
  // A reply around a kept outcome member; a replay says so ("replayed": true).
  static std::string outcomeReply(const nlohmann::json& id, const std::string& member,
                                  bool replayed);
  // callStatus's answer: "running", "unknown", or "done" with the outcome member.
  static std::string callStatusReply(const nlohmann::json& id, const char* state,
                                     const std::string& member);
  // An event notification (method "event").
  static std::string eventNotice(const nlohmann::json& event);

 private:
  RpcStep step(const nlohmann::json& request);

  PadCalls& pad_;
  RpcContext context_;
  int waitLimit_ = 0;
};

}  // namespace orveka::bridge
