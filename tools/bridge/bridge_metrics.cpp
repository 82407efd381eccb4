/*
 * Counts what the bridge does and prints it as Prometheus text. callEnded() sorts each finished
 * library call into several tallies at once, the smaller methods count connections, refusals and
 * pointers, and text() reads them all out. One mutex guards the counters and is held for a whole
 * update or a whole printout, so that a scrape sees no call half counted. Printing resets nothing.
 */
#include "bridge_metrics.h"

#include <array>
#include <cstdio>

#include "OrvekaSignPad.h"

namespace orveka::bridge {
namespace {

// A customer takes seconds; a call without one, milliseconds.
constexpr std::array<double, 12> kBounds = {0.01, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 120};

// Six significant digits without trailing zeros: 0.01, 2.5 and 120 print just so, as bucket
// labels.
std::string number(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.6g", value);
  return text.data();
}

// The exports that read a signature from the pad.
bool readsSignature(const std::string& function) {
  // A new signature export has to be named here, or its calls are missing from the outcomes.
  return function == "sign_call" || function == "sign_callA" || function == "SignTest";
}

// A result that says the line or the pad failed, not the customer or the caller.
bool isCommunicationError(int result) {
  // Device check and port failures have counters of their own too, so the three totals must not be
  // added up.
  return result == ORVEKA_PORT_FAILED || result == ORVEKA_DEVICE_CHECK_FAILED ||
         result == ORVEKA_REQUEST_FAILED || result == ORVEKA_NO_ANSWER;
}

void counter(std::string& out, const char* name, const char* help, unsigned long long value) {
  out += std::string("# HELP ") + name + " " + help + "\n";
  out += std::string("# TYPE ") + name + " counter\n";
  out += std::string(name) + " " + std::to_string(value) + "\n";
}

// Unix time to the millisecond (the %g of number() would round it to six digits).
std::string unixTime(double seconds) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.3f", seconds);
  return text.data();
}

}  // namespace

// Both clocks are read here together so that text() can turn a steady time into Unix time.
BridgeMetrics::BridgeMetrics()
    : started_(Clock::now()),
      startedUnix_(
          std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
              .count()) {}

void BridgeMetrics::callEnded(const std::string& function, int result, double seconds,
                              Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  // Success is any result of 0 or more (a signature returns its length): one label for it.
  ++calls_[{function, result >= 0 ? 0 : result}];
  Histogram& h = durations_[function];
  // The first call of a function gets twelve zeros, later ones find the size right; text() reads
  // that many buckets without checking.
  h.buckets.resize(kBounds.size());
  for (std::size_t i = 0; i < kBounds.size(); ++i) {
    // Counted under the first bound that fits: 0.3 s goes under 0.5 alone. A call of 150 s fits
    // none and shows only in the count, which text() prints as +Inf.
    if (seconds <= kBounds[i]) {
      ++h.buckets[i];
      break;
    }
  }
  ++h.count;
  h.sum += seconds;
  if (readsSignature(function)) {
    // A signature call returns the sign data's length.
    if (result > 0) {
      ++goodSignatures_;
    } else if (result == ORVEKA_CANCELLED) {
      ++cancelledSignatures_;
    } else {
      // A result of 0 lands here as well: no sign data was read.
      ++failedSignatures_;
    }
  }
  // One call may raise several of these: a failed device check adds to the communication errors
  // and to its own count.
  if (isCommunicationError(result)) ++communicationErrors_;
  if (result == ORVEKA_DEVICE_CHECK_FAILED) ++deviceCheckFailures_;
  if (result == ORVEKA_PORT_FAILED) ++portFailures_;
  if (result >= 0) lastSuccess_ = now;
}

void BridgeMetrics::connectionOpened() {
  const std::lock_guard lock(mutex_);
  ++connections_;
}

void BridgeMetrics::connectionClosed() {
  const std::lock_guard lock(mutex_);
  // Has to match one connectionOpened(), or the gauge drifts.
  --connections_;
}

void BridgeMetrics::refused(const std::string& reason) {
  const std::lock_guard lock(mutex_);
  // Each distinct text becomes a series of its own, so reasons should be few and fixed.
  ++refusals_[reason];
}

void BridgeMetrics::pointerGiven(const std::string& kind) {
  const std::lock_guard lock(mutex_);
  ++pointers_[kind];
}

int BridgeMetrics::connections() const {
  const std::lock_guard lock(mutex_);
  return connections_;
}

std::string BridgeMetrics::text(Clock::time_point /*now*/) const {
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
      // Prometheus buckets are cumulative: with calls of 0.04 s and 0.3 s, the bounds 0.05 to 0.25
      // show 1 and those from 0.5 on show 2.
      cumulative += h.buckets[i];
      out += "orveka_bridge_call_duration_seconds_bucket{function=\"" + function + "\",le=\"" +
             number(kBounds[i]) + "\"} " + std::to_string(cumulative) + "\n";
    }
    const std::string label = "{function=\"" + function + "\"}";
    // +Inf takes in every call, the ones over 120 s included, so it must equal the _count below.
    out += "orveka_bridge_call_duration_seconds_bucket{function=\"" + function +
           "\",le=\"+Inf\"} " + std::to_string(h.count) + "\n";
    out += "orveka_bridge_call_duration_seconds_sum" + label + " " + number(h.sum) + "\n";
    out +=
        "orveka_bridge_call_duration_seconds_count" + label + " " + std::to_string(h.count) + "\n";
  }
  out +=
      "# HELP orveka_bridge_signature_reads_total Signature calls (sign_call, sign_callA, "
      "SignTest), by outcome: good (sign data read), failed, cancelled (Esc or the wait "
      "limit).\n";
  out += "# TYPE orveka_bridge_signature_reads_total counter\n";
  // The three outcomes are written out one by one, so that each appears at 0 before its first
  // call.
  out += "orveka_bridge_signature_reads_total{outcome=\"good\"} " +
         std::to_string(goodSignatures_) + "\n";
  out += "orveka_bridge_signature_reads_total{outcome=\"failed\"} " +
         std::to_string(failedSignatures_) + "\n";
  out += "orveka_bridge_signature_reads_total{outcome=\"cancelled\"} " +
         std::to_string(cancelledSignatures_) + "\n";
  counter(out, "orveka_bridge_communication_errors_total",
          "Calls that failed on the line: port, device check, request or no answer.",
          communicationErrors_);
  counter(out, "orveka_bridge_device_check_failures_total",
          "Calls whose pad failed the device check.", deviceCheckFailures_);
  counter(out, "orveka_bridge_port_failures_total", "Calls whose COM port could not be opened.",
          portFailures_);
  out += "# HELP orveka_bridge_start_time_seconds When the bridge started, in Unix time.\n";
  out += "# TYPE orveka_bridge_start_time_seconds gauge\n";
  out += "orveka_bridge_start_time_seconds " + unixTime(startedUnix_) + "\n";
  out +=
      "# HELP orveka_bridge_last_success_timestamp_seconds When a call last succeeded, in Unix "
      "time (0: none yet).\n";
  out += "# TYPE orveka_bridge_last_success_timestamp_seconds gauge\n";
  // The start's Unix time plus the steady time passed since: started at 1000, a success 12.5 s
  // later prints 1012.500, whatever is done to the wall clock meanwhile.
  out += "orveka_bridge_last_success_timestamp_seconds " +
         (lastSuccess_ ? unixTime(startedUnix_ +
                                  std::chrono::duration<double>(*lastSuccess_ - started_).count())
                       : std::string("0")) +
         "\n";
  out += "# HELP orveka_bridge_connections Open WebSocket connections.\n";
  out += "# TYPE orveka_bridge_connections gauge\n";
  out += "orveka_bridge_connections " + std::to_string(connections_) + "\n";
  out += "# HELP orveka_bridge_refused_total Requests and connections refused, by reason.\n";
  out += "# TYPE orveka_bridge_refused_total counter\n";
  for (const auto& [reason, count] : refusals_) {
    out += "orveka_bridge_refused_total{reason=\"" + reason + "\"} " + std::to_string(count) + "\n";
  }
  out +=
      "# HELP orveka_bridge_pointers_total Connections of another user answered with the port of "
      "that user's own bridge (a shared host), by kind: status (HTTP 307), websocket (close "
      "4010).\n";
  out += "# TYPE orveka_bridge_pointers_total counter\n";
  // The map starts with both kinds at 0, so their lines are there before the first pointer; a
  // refusal's line appears with its first count.
  for (const auto& [kind, count] : pointers_) {
    out += "orveka_bridge_pointers_total{kind=\"" + kind + "\"} " + std::to_string(count) + "\n";
  }
  return out;
}

}  // namespace orveka::bridge
