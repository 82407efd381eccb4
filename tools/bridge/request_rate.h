#pragma once

#include <chrono>
#include <deque>

namespace orveka::bridge {

// The requests the bridge takes: at most `perSecond` in any second, from every connection
// together (one a connection would give a client that reconnects as many as it likes).
class RequestRate {
 public:
  using Clock = std::chrono::steady_clock;
  explicit RequestRate(std::size_t perSecond) : perSecond_(perSecond) {}

  // True when a request at `now` is within the rate (and counts it); false when refused.
  bool take(Clock::time_point now) {
    while (!taken_.empty() && now - taken_.front() >= std::chrono::seconds(1)) taken_.pop_front();
    if (taken_.size() >= perSecond_) return false;
    taken_.push_back(now);
    return true;
  }

 private:
  std::size_t perSecond_;
  std::deque<Clock::time_point> taken_;
};

}  // namespace orveka::bridge
