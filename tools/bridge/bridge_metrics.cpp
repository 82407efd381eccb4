#include "bridge_metrics.h"

#include <array>
#include <cstdio>

namespace orveka::bridge {
namespace {

// A customer takes seconds; a call without one, milliseconds.
constexpr std::array<double, 12> kBounds = {0.01, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 120};

std::string number(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.6g", value);
  return text.data();
}

}  // namespace

void BridgeMetrics::callEnded(const std::string& function, int result, double seconds,
                              Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  // Success is any result of 0 or more (a signature returns its length): one label for it.
  ++calls_[{function, result >= 0 ? 0 : result}];
  Histogram& h = durations_[function];
  h.buckets.resize(kBounds.size());
  for (std::size_t i = 0; i < kBounds.size(); ++i) {
    if (seconds <= kBounds[i]) {
      ++h.buckets[i];
      break;
    }
  }
  ++h.count;
  h.sum += seconds;
  if (result == -2) ++deviceCheckFailures_;
  if (result == -1) ++portFailures_;
  if (result >= 0) lastSuccess_ = now;
}

void BridgeMetrics::connectionOpened() {
  const std::lock_guard lock(mutex_);
  ++connections_;
}

void BridgeMetrics::connectionClosed() {
  const std::lock_guard lock(mutex_);
  --connections_;
}

void BridgeMetrics::refused(const std::string& reason) {
  const std::lock_guard lock(mutex_);
  ++refusals_[reason];
}

int BridgeMetrics::connections() const {
  const std::lock_guard lock(mutex_);
  return connections_;
}

std::string BridgeMetrics::text(Clock::time_point now) const {
  const std::lock_guard lock(mutex_);
  std::string out;
  out +=
      "# HELP orveka_bridge_calls_total Library calls made through the bridge, by export and "
      "result.\n";
  out += "# TYPE orveka_bridge_calls_total counter\n";
  for (const auto& [key, count] : calls_) {
    out += "orveka_bridge_calls_total{function=\"" + key.first + "\",result=\"" +
           std::to_string(key.second) + "\"} " + std::to_string(count) + "\n";
  }
  out += "# HELP orveka_bridge_call_duration_seconds How long the library calls took.\n";
  out += "# TYPE orveka_bridge_call_duration_seconds histogram\n";
  for (const auto& [function, h] : durations_) {
    unsigned long long cumulative = 0;
    for (std::size_t i = 0; i < kBounds.size(); ++i) {
      cumulative += h.buckets[i];
      out += "orveka_bridge_call_duration_seconds_bucket{function=\"" + function + "\",le=\"" +
             number(kBounds[i]) + "\"} " + std::to_string(cumulative) + "\n";
    }
    const std::string label = "{function=\"" + function + "\"}";
    out += "orveka_bridge_call_duration_seconds_bucket{function=\"" + function +
           "\",le=\"+Inf\"} " + std::to_string(h.count) + "\n";
    out += "orveka_bridge_call_duration_seconds_sum" + label + " " + number(h.sum) + "\n";
    out +=
        "orveka_bridge_call_duration_seconds_count" + label + " " + std::to_string(h.count) + "\n";
  }
  out +=
      "# HELP orveka_bridge_device_check_failures_total Calls whose pad failed the device check.\n";
  out += "# TYPE orveka_bridge_device_check_failures_total counter\n";
  out += "orveka_bridge_device_check_failures_total " + std::to_string(deviceCheckFailures_) + "\n";
  out += "# HELP orveka_bridge_port_failures_total Calls whose COM port could not be opened.\n";
  out += "# TYPE orveka_bridge_port_failures_total counter\n";
  out += "orveka_bridge_port_failures_total " + std::to_string(portFailures_) + "\n";
  out +=
      "# HELP orveka_bridge_seconds_since_last_success Seconds since a call last succeeded (NaN: "
      "none yet).\n";
  out += "# TYPE orveka_bridge_seconds_since_last_success gauge\n";
  out += "orveka_bridge_seconds_since_last_success " +
         (lastSuccess_ ? number(std::chrono::duration<double>(now - *lastSuccess_).count())
                       : std::string("NaN")) +
         "\n";
  out += "# HELP orveka_bridge_connections Open WebSocket connections.\n";
  out += "# TYPE orveka_bridge_connections gauge\n";
  out += "orveka_bridge_connections " + std::to_string(connections_) + "\n";
  out += "# HELP orveka_bridge_refused_total Requests and connections refused, by reason.\n";
  out += "# TYPE orveka_bridge_refused_total counter\n";
  for (const auto& [reason, count] : refusals_) {
    out += "orveka_bridge_refused_total{reason=\"" + reason + "\"} " + std::to_string(count) + "\n";
  }
  return out;
}

}  // namespace orveka::bridge
