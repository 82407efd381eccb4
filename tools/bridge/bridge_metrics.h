#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orveka::bridge {

// What /metrics shows, in the Prometheus text format (names after Prometheus' conventions, listed
// in docs/fleet/README.md): calls by function and result, their durations, the signature reads
// (good, failed, cancelled), communication errors, device check and port failures, when the
// bridge started and when a call last succeeded (Unix time), connections and refusals.
class BridgeMetrics {
 public:
  using Clock = std::chrono::steady_clock;

  BridgeMetrics();

  void callEnded(const std::string& function, int result, double seconds, Clock::time_point now);
  void connectionOpened();
  void connectionClosed();
  void refused(const std::string& reason);
  // Another user's connection answered with the port of that user's own bridge: "status" (the
  // HTTP redirect) or "websocket" (the close 4010).
  void pointerGiven(const std::string& kind);
  int connections() const;

  std::string text(Clock::time_point now) const;

 private:
  struct Histogram {
    std::vector<unsigned long long> buckets;  // cumulative counts are made when printed
    unsigned long long count = 0;
    double sum = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, unsigned long long> calls_;
  std::map<std::string, Histogram> durations_;
  std::map<std::string, unsigned long long> refusals_;
  std::map<std::string, unsigned long long> pointers_{{"status", 0}, {"websocket", 0}};
  unsigned long long goodSignatures_ = 0;
  unsigned long long failedSignatures_ = 0;
  unsigned long long cancelledSignatures_ = 0;
  unsigned long long communicationErrors_ = 0;
  unsigned long long deviceCheckFailures_ = 0;
  unsigned long long portFailures_ = 0;
  // The wall clock at the start, against which the steady clock's times are shown as Unix times.
  Clock::time_point started_;
  double startedUnix_ = 0;
  std::optional<Clock::time_point> lastSuccess_;
  int connections_ = 0;
};

}  // namespace orveka::bridge
