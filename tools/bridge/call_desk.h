#pragma once

#include <algorithm>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bridge_metrics.h"
#include "call_ledger.h"
#include "call_worker.h"
#include "pad_calls.h"
#include "rpc_handler.h"

namespace orveka::bridge {

// A connection as the call desk sees it: where its replies and events go.
class CallPeer {
 public:
  virtual ~CallPeer() = default;
  virtual void send(std::string text) = 0;
  // The page's origin; "" for a local program (it has the token).
  virtual const std::string& origin() const = 0;
  virtual unsigned long long connection() const = 0;
};

// The pad's calls, one at a time from any connection, on the network thread: a new call is
// started on the worker or refused as busy; a callId already known attaches to its running call
// or replays its kept outcome; events carry callId and seq and go to every connection attached;
// a named call outlives its connection for its resumeMs, and is cancelled when nobody attaches.
class CallDesk : public std::enable_shared_from_this<CallDesk> {
 public:
  using Log = std::function<void(const std::string&)>;
  CallDesk(boost::asio::io_context& io, PadCalls& pad, BridgeMetrics& metrics, Log log);

  // A step of the handler with a call or a query in it.
  void take(const std::shared_ptr<CallPeer>& peer, RpcStep step);
  void peerGone(const CallPeer* peer);

  bool busy() const { return running_.has_value(); }
  // Whether `peer` is attached to the call under way (its events go there).
  bool attached(const CallPeer* peer) const {
    return running_ && std::any_of(running_->subscribers.begin(), running_->subscribers.end(),
                                   [peer](const Subscriber& s) { return s.key == peer; });
  }
  std::string method() const { return running_ ? running_->method : std::string(); }
  // Whether a connection of `origin` may cancel the call under way (a local program any).
  bool mayCancel(const std::string& origin) const {
    return !running_ || origin.empty() || running_->origin == origin;
  }
  // Cancels the call under way and waits at most `seconds` for it to end (the end of serving).
  void stop(int seconds);
  void closeTimers();

 private:
  struct Subscriber {
    std::weak_ptr<CallPeer> peer;
    const CallPeer* key = nullptr;
    nlohmann::json requestId;
    bool notification = false;
  };
  struct Running {
    std::string callId;
    std::string method;
    std::string origin;
    unsigned long long connection = 0;
    int resumeMs = 0;
    unsigned long long nextSeq = 1;
    std::vector<Subscriber> subscribers;
    bool cancelling = false;  // cancelled: once, and again as the library call begins
  };

  void start(const std::shared_ptr<CallPeer>& peer, RpcStep step);
  void query(const std::shared_ptr<CallPeer>& peer, const RpcStep& step);
  void subscribe(const std::shared_ptr<CallPeer>& peer, const RpcStep& step,
                 std::optional<unsigned long long> afterSeq);
  void event(nlohmann::json event);
  void ended(const PadRequest& request, const CallOutcome& outcome, double seconds,
             BridgeMetrics::Clock::time_point at);
  void cancelRunning();
  void graceEnded();
  void schedulePrune();
  static bool sameOwner(const CallLedger::Entry& entry, const CallPeer& peer);

  boost::asio::io_context& io_;
  PadCalls& pad_;
  BridgeMetrics& metrics_;
  Log log_;
  std::optional<Running> running_;
  CallLedger ledger_;
  boost::asio::steady_timer graceTimer_;
  boost::asio::steady_timer pruneTimer_;
  CallWorker worker_;
};

}  // namespace orveka::bridge
