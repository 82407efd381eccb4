#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orveka::bridge {

// The bridge's memory of named calls (a page's callId): whether one is running, and the outcome
// of one that ended, so that a retried request never reaches the pad twice. In memory only:
// the last 64 calls for 15 minutes, each outcome wiped when it goes. Pure: the time is given.
class CallLedger {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kCallsKept = 64;
  static constexpr std::chrono::minutes kOutcomeKept{15};
  // The events a running call keeps for a re-attach; older ones are let go (a signature of
  // many strokes still resumes with its last ones, and its outcome has them all).
  static constexpr std::size_t kEventsKept = 8192;

  struct Entry {
    std::string fingerprint;  // PadRequest::fingerprint() of its request
    std::string origin;       // the page's origin, "" for a local program
    bool running = true;
    // The reply's outcome member as first sent ("result":{...} or "error":{...}), so that a
    // replay is the same bytes.
    std::string outcome;
    Clock::time_point ended;
    // Event notices by sequence number, for a re-attach (kept while it runs and a while after).
    std::deque<std::pair<unsigned long long, std::string>> events;
    unsigned long long lastSeq = 0;
  };

  ~CallLedger();
  CallLedger() = default;
  CallLedger(const CallLedger&) = delete;
  CallLedger& operator=(const CallLedger&) = delete;

  static bool validId(std::string_view id);

  Entry* find(const std::string& id);
  // A new running call; the oldest ended entries go when more than kCallsKept are kept.
  Entry& open(const std::string& id, std::string fingerprint, std::string origin);
  // A notice of the running call; its sequence number is the one it was given.
  void event(const std::string& id, unsigned long long seq, std::string notice);
  void close(const std::string& id, std::string outcome, Clock::time_point now);
  // Wipes and forgets the outcomes older than kOutcomeKept, and the events of calls that ended
  // more than `eventsKept` ago.
  void prune(Clock::time_point now, std::chrono::milliseconds eventsKept);
  // When the next prune has something to do; nullopt: nothing kept has an end.
  std::optional<Clock::time_point> nextExpiry(std::chrono::milliseconds eventsKept) const;
  std::size_t size() const { return entries_.size(); }

 private:
  static void wipe(Entry& entry);
  static void wipeEvents(Entry& entry);

  std::map<std::string, Entry> entries_;
};

}  // namespace orveka::bridge
