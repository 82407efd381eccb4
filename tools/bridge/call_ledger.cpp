/*
 * Keeps named calls in a map, from open() through event() to close(), until prune() finds them too
 * old or open() needs their place. The caller gives the time and asks nextExpiry() when to prune
 * again. Fingerprints, outcomes and notices are wiped before they are let go. Nothing is locked,
 * so calls must come from one thread.
 */
#include "call_ledger.h"

#include <algorithm>

#include "base/secure_wipe.h"

namespace orveka::bridge {

CallLedger::~CallLedger() {
  for (auto& [id, entry] : entries_) wipe(entry);
}

bool CallLedger::validId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

CallLedger::Entry* CallLedger::find(const std::string& id) {
  const auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : &it->second;
}

CallLedger::Entry& CallLedger::open(const std::string& id, std::string fingerprint,
                                    std::string origin) {
  // Makes the place first: with 64 kept, the one that ended longest ago goes and the new call is
  // the 64th again. Running calls are passed over, as their outcome is still to come.
  while (entries_.size() >= kCallsKept) {
    auto oldest = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (!it->second.running &&
          (oldest == entries_.end() || it->second.ended < oldest->second.ended)) {
        oldest = it;
      }
    }
    if (oldest == entries_.end()) break;  // only running calls: one at a time, never 64
    wipe(oldest->second);
    entries_.erase(oldest);
  }
  // The id must be new, as an entry already there would keep its old events and outcome.
  Entry& entry = entries_[id];
  entry.fingerprint = std::move(fingerprint);
  entry.origin = std::move(origin);
  return entry;
}

void CallLedger::event(const std::string& id, unsigned long long seq, std::string notice) {
  Entry* entry = find(id);
  if (entry == nullptr) return;
  entry->lastSeq = seq;
  entry->events.emplace_back(seq, std::move(notice));
  // At the 8193rd event seq 1 goes, so a re-attach from the start begins with 2.
  if (entry->events.size() > kEventsKept) {
    secureWipe(entry->events.front().second);
    entry->events.pop_front();
  }
}

void CallLedger::close(const std::string& id, std::string outcome, Clock::time_point now) {
  Entry* entry = find(id);
  if (entry == nullptr) {
    secureWipe(outcome);
    return;
  }
  entry->running = false;
  entry->outcome = std::move(outcome);
  entry->ended = now;
}

void CallLedger::prune(Clock::time_point now, std::chrono::milliseconds eventsKept) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& entry = it->second;
    if (!entry.running && now - entry.ended >= kOutcomeKept) {
      wipe(entry);
      it = entries_.erase(it);
      continue;
    }
    if (!entry.running && now - entry.ended >= eventsKept) wipeEvents(entry);
    ++it;
  }
}

std::optional<CallLedger::Clock::time_point> CallLedger::nextExpiry(
    std::chrono::milliseconds eventsKept) const {
  std::optional<Clock::time_point> next;
  for (const auto& [id, entry] : entries_) {
    if (entry.running) continue;
    // Once its events are wiped an entry counts by its outcome alone; the earlier time, already
    // past, would wake the caller's timer over and over.
    const Clock::time_point at =
        entry.events.empty() ? entry.ended + kOutcomeKept : entry.ended + eventsKept;
    if (!next || at < *next) next = at;
  }
  return next;
}

void CallLedger::wipeEvents(Entry& entry) {
  for (auto& [seq, notice] : entry.events) secureWipe(notice);
  entry.events.clear();
}

void CallLedger::wipe(Entry& entry) {
  secureWipe(entry.fingerprint);
  secureWipe(entry.outcome);
  for (auto& [seq, notice] : entry.events) secureWipe(notice);
  entry.events.clear();
}

}  // namespace orveka::bridge
