/*
 * Carries one pad call at a time from a request to its replies. take() answers queries, attaches
 * to or replays a known callId, refuses while another call runs, or hands the call to start(). The
 * call runs on the worker thread, which posts its events and its end back to io_, where event()
 * and ended() pass them to the subscribers and the ledger; running_ and the ledger therefore need
 * no lock. When the last subscriber leaves, peerGone() cancels the call, at once or after a grace
 * time.
 */
#include "call_desk.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <chrono>

#include "base/secure_wipe.h"

namespace orveka::bridge {

namespace asio = boost::asio;
using nlohmann::json;

namespace {

// A re-attach may still fetch the events of a call that just ended (its outcome stays longer).
constexpr std::chrono::milliseconds kEventsAfterEnd{30'000};

long long unixMsNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

CallDesk::CallDesk(asio::io_context& io, PadCalls& pad, BridgeMetrics& metrics, Log log)
    : io_(io),
      pad_(pad),
      metrics_(metrics),
      log_(std::move(log)),
      graceTimer_(io),
      pruneTimer_(io) {}

// A local program (origin "") reaches every entry, a page just those of its own origin; an entry
// opened by a local program has origin "", which no page matches.
bool CallDesk::sameOwner(const CallLedger::Entry& entry, const CallPeer& peer) {
  return peer.origin().empty() || entry.origin == peer.origin();
}

void CallDesk::take(const std::shared_ptr<CallPeer>& peer, RpcStep step) {
  if (step.query) {
    query(peer, step);
    return;
  }
  if (!step.call) return;
  const PadRequest& call = *step.call;
  const auto refuse = [&](int code, const std::string& message) {
    if (!step.notification) peer->send(RpcHandler::errorReply(step.id, code, message));
  };
  // Known ids come before the busy check: a retry of the running call must attach to it, not be
  // told that the pad is busy.
  if (!call.callId.empty()) {
    if (const CallLedger::Entry* entry = ledger_.find(call.callId)) {
      if (!sameOwner(*entry, *peer)) {
        return refuse(kNotAllowed, "callId \"" + call.callId + "\" is another origin's call");
      }
      if (entry->fingerprint != call.fingerprint()) {
        return refuse(kCallIdMismatch, "callId \"" + call.callId +
                                           "\" names a call of another method or other "
                                           "parameters; a new call needs a new id");
      }
      if (entry->running) {
        subscribe(peer, step, std::nullopt);
      } else if (!step.notification) {
        peer->send(RpcHandler::outcomeReply(step.id, entry->outcome, true));
      }
      return;
    }
  }
  if (running_) {
    metrics_.refused("busy");
    return refuse(kBusy, "busy: another call is running (" + running_->method + ")");
  }
  start(peer, std::move(step));
}

void CallDesk::start(const std::shared_ptr<CallPeer>& peer, RpcStep step) {
  // A reference into step: the move into the worker's job below empties it, so running_ and the
  // ledger must be filled first.
  const PadRequest& call = *step.call;
  Running running;
  running.callId = call.callId;
  running.method = call.method;
  running.origin = peer->origin();
  running.connection = peer->connection();
  running.resumeMs = call.resumeMs;
  // The key is compared, never followed: peerGone() can match it even when the weak pointer has
  // expired.
  running.subscribers.push_back({peer, peer.get(), step.id, step.notification});
  running_ = std::move(running);
  if (!call.callId.empty()) ledger_.open(call.callId, call.fingerprint(), peer->origin());
  auto self = shared_from_this();
  worker_.post([self, request = std::move(*step.call)] {
    const auto began = std::chrono::steady_clock::now();
    CallOutcome outcome;
    // 0 means no deadline. Checked on the worker, so that time spent waiting counts: with notAfter
    // 5000 a call starting at 5000 runs, one at 5001 expires.
    if (request.notAfter != 0 && unixMsNow() > request.notAfter) {
      // It waited for the worker past its deadline: a stale screen's payment never starts.
      outcome.function = request.method;
      outcome.result = kExpired;
      outcome.errorLine =
          "expired: notAfter passed before the call could start; the pad was "
          "not called";
    } else {
      // Events come from the library's threads: each is handed to the network thread, in order.
      const EventSink onEvent = [self](const json& event) {
        asio::post(self->io_, [self, event] { self->event(event); });
      };
      outcome = self->pad_.run(request, onEvent);
    }
    const auto end = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(end - began).count();
    asio::post(self->io_, [self, request, outcome = std::move(outcome), seconds, end] {
      self->ended(request, outcome, seconds, end);
    });
  });
}

void CallDesk::event(json event) {
  if (!running_) return;
  if (running_->cancelling && event.value("kind", "") == "callStarted") pad_.cancel();
  const unsigned long long seq = running_->nextSeq++;
  if (!running_->callId.empty()) event["callId"] = running_->callId;
  event["seq"] = seq;
  std::string notice = RpcHandler::eventNotice(event);
  for (const Subscriber& subscriber : running_->subscribers) {
    if (auto peer = subscriber.peer.lock()) peer->send(notice);
  }
  // Last, because the notice is moved away here; the ledger keeps the text as sent, so a re-attach
  // gets the same seq and bytes.
  if (!running_->callId.empty()) ledger_.event(running_->callId, seq, std::move(notice));
}

void CallDesk::subscribe(const std::shared_ptr<CallPeer>& peer, const RpcStep& step,
                         std::optional<unsigned long long> afterSeq) {
  // Kept events go out before the peer joins the subscribers, in one handler, so that no live
  // event comes between: with 1 to 5 kept and afterSeq 3 it gets 4 and 5, then 6 live.
  if (afterSeq) {
    if (const CallLedger::Entry* entry = ledger_.find(running_->callId)) {
      for (const auto& [seq, notice] : entry->events) {
        if (seq > *afterSeq) peer->send(notice);
      }
    }
  }
  running_->subscribers.push_back({peer, peer.get(), step.id, step.notification});
  graceTimer_.cancel();
}

void CallDesk::query(const std::shared_ptr<CallPeer>& peer, const RpcStep& step) {
  const CallQuery& q = *step.query;
  const CallLedger::Entry* entry = ledger_.find(q.callId);
  if (entry != nullptr && !sameOwner(*entry, *peer)) entry = nullptr;  // not this page's to see
  const auto reply = [&](const std::string& text) {
    if (!step.notification) peer->send(text);
  };
  switch (q.kind) {
    case CallQuery::Kind::Status:
      if (entry == nullptr) return reply(RpcHandler::callStatusReply(step.id, "unknown", ""));
      if (entry->running) return reply(RpcHandler::callStatusReply(step.id, "running", ""));
      return reply(RpcHandler::callStatusReply(step.id, "done", entry->outcome));
    case CallQuery::Kind::Attach:
      if (entry == nullptr) {
        return reply(RpcHandler::errorReply(
            step.id, kUnknownCall,
            "no call \"" + q.callId + "\": it never ran here, or its outcome has expired"));
      }
      if (entry->running) return subscribe(peer, step, q.afterSeq);
      for (const auto& [seq, notice] : entry->events) {
        if (seq > q.afterSeq) peer->send(notice);
      }
      return reply(RpcHandler::outcomeReply(step.id, entry->outcome, true));
    case CallQuery::Kind::Cancel: {
      const bool ours =
          entry != nullptr && entry->running && running_ && running_->callId == q.callId;
      // A second cancel is also answered true but does not reach the library from here again; true
      // says the cancel was asked for, and the outcome still comes through ended().
      if (ours && !running_->cancelling) {
        log_("connection " + std::to_string(peer->connection()) + " cancels its call");
        running_->cancelling = true;
        cancelRunning();
      }
      return reply(RpcHandler::resultReply(step.id, {{"cancelled", ours}}));
    }
  }
}

void CallDesk::ended(const PadRequest& request, const CallOutcome& outcome, double seconds,
                     BridgeMetrics::Clock::time_point at) {
  if (!running_) return;
  Running done = std::move(*running_);
  // Cleared before anything is sent, so that busy() is already false when a subscriber has its
  // reply.
  running_.reset();
  graceTimer_.cancel();
  if (outcome.result != kExpired) metrics_.callEnded(outcome.function, outcome.result, seconds, at);
  std::string line = "connection " + std::to_string(done.connection) + ": " + outcome.function +
                     " -> " + std::to_string(outcome.result) + " in " +
                     std::to_string(static_cast<long long>(seconds * 1000)) + " ms";
  if (!outcome.maskedOutputs.empty()) line += " (" + outcome.maskedOutputs + ")";
  if (!outcome.errorLine.empty()) line += ": " + outcome.errorLine;
  log_(line);
  // Built once, so that the subscribers and a later replay get the same bytes.
  std::string member = RpcHandler::outcomeMember(outcome);
  for (const Subscriber& subscriber : done.subscribers) {
    if (subscriber.notification) continue;
    if (auto peer = subscriber.peer.lock()) {
      peer->send(RpcHandler::outcomeReply(subscriber.requestId, member, false));
    }
  }
  if (!request.callId.empty()) {
    ledger_.close(request.callId, std::move(member), std::chrono::steady_clock::now());
  } else {
    secureWipe(member);
  }
  schedulePrune();
}

void CallDesk::peerGone(const CallPeer* peer) {
  if (!running_) return;
  auto& subscribers = running_->subscribers;
  const auto before = subscribers.size();
  subscribers.erase(std::remove_if(subscribers.begin(), subscribers.end(),
                                   [peer](const Subscriber& s) { return s.key == peer; }),
                    subscribers.end());
  // Same size: this connection was not attached, and its end must not touch another's call. Not
  // empty: another connection is still attached.
  if (subscribers.size() == before || !subscribers.empty()) return;
  // A re-attach needs an id to name the call: with resumeMs 5000 a named call is kept five
  // seconds, an unnamed one is cancelled at once.
  if (!running_->callId.empty() && running_->resumeMs > 0) {
    log_("the connection of the call under way closed: kept " + std::to_string(running_->resumeMs) +
         " ms for a re-attach");
    graceTimer_.expires_after(std::chrono::milliseconds(running_->resumeMs));
    graceTimer_.async_wait([weak = weak_from_this()](boost::system::error_code error) {
      if (auto self = weak.lock(); self && !error) self->graceEnded();
    });
    return;
  }
  log_("the connection of the call under way closed: cancelling it");
  running_->cancelling = true;
  cancelRunning();
}

// Looks at the state again, because cancelling the timer cannot call back a handler already
// queued: a peer may have attached, or the call ended, meanwhile.
void CallDesk::graceEnded() {
  if (!running_ || !running_->subscribers.empty() || running_->cancelling) return;
  log_("nobody re-attached to the call under way: its connection closed, cancelling it");
  running_->cancelling = true;
  cancelRunning();
}

// One cancel: the library keeps it for the call's next wait. A cancel made before the worker's
// library call began has no call to mark; the call's first event (CALL_STARTED) asks again.
void CallDesk::cancelRunning() {
  if (!running_ || !running_->cancelling) return;
  pad_.cancel();
}

// Prunes, then sleeps until the next expiry: a call with events wakes it 30 s after its end for
// those, then at 15 minutes for the outcome. Setting the timer cancels an earlier wait, whose
// handler stops on the error, so one chain is left. With nothing to expire it stops until ended()
// starts it again.
void CallDesk::schedulePrune() {
  const auto now = std::chrono::steady_clock::now();
  ledger_.prune(now, kEventsAfterEnd);
  const std::optional<CallLedger::Clock::time_point> next = ledger_.nextExpiry(kEventsAfterEnd);
  if (!next) return;
  pruneTimer_.expires_at(*next);
  pruneTimer_.async_wait([weak = weak_from_this()](boost::system::error_code error) {
    if (auto self = weak.lock(); self && !error) self->schedulePrune();
  });
}

// Blocks the caller while a job runs, for at most `seconds`. The job's outcome is just posted to
// io_, so subscribers get it if io_ still runs afterwards.
void CallDesk::stop(int seconds) {
  worker_.stop([this] { pad_.cancel(); }, seconds);
}

// A pending wait would keep io_.run() from returning; the cancelled handlers get an error and do
// nothing.
void CallDesk::closeTimers() {
  graceTimer_.cancel();
  pruneTimer_.cancel();
}

}  // namespace orveka::bridge
