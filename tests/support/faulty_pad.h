#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "support/pty_pair.h"

namespace orveka::test {

// What goes wrong on the line, from the moment a FaultyPad's trigger fires.
enum class LineFault {
  None,
  HungUp,          // the pad's side closes: the library's port sees the line gone
  Silence,         // the pad answers nothing more
  NoiseStream,     // 0x00 bytes without end, at the line's speed
  TricklingBytes,  // 02 FF FF, then one byte every 50 ms
  LyingLength,     // every frame states 1000 bytes more than it carries
  BadCheckByte,    // every frame carries a wrong check byte
};

// Where in an exchange the fault begins.
enum class FaultTrigger {
  Opening,           // before the library sends anything
  DeviceCheck,       // in place of the answer to the first device check
  AfterDeviceCheck,  // right after the first device check is answered, while the request goes out
  Request,           // in place of the quick check's reply to the request
  AnswerWait,        // once the quick check has passed, in place of the awaited answer
  Manual,            // when the test calls trigger()
  ClosingCheck,      // in place of the answer to a device check after the awaited answer
};

// How a pad's bytes go out: at the pace of a line of `baud` bits/s (0: as fast as the
// pseudo-terminal takes them), and no closer together than `byteGapMs`.
struct LinePace {
  int baud = 0;
  int byteGapMs = 0;
};

// A pad on a real pseudo-terminal that plays one exchange well (device checks answered with ACK,
// the request taken silently and answered after a while, text deliveries acknowledged, a
// signature drawn after a sign start) until its trigger fires, and from then on the fault.
class FaultyPad {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Clock = std::chrono::steady_clock;

  struct Exchange {
    std::vector<std::uint8_t> requestCodes;  // the codes that make up the call's request
    Bytes answer;                            // awaited answer (empty: none)
    int answerDelayMs = 200;                 // after the request
    bool acknowledges = false;               // a text delivery: ACK at once
    bool signs = false;                      // pen strokes and a pen-up after the request
    Bytes signDataAnswer;                    // the answer to 0xA2
  };

  FaultyPad(Exchange exchange, LineFault fault, FaultTrigger trigger, LinePace pace = {});
  ~FaultyPad();
  FaultyPad(const FaultyPad&) = delete;
  FaultyPad& operator=(const FaultyPad&) = delete;

  const std::string& devicePath() const { return pty_.devicePath(); }
  // Starts the fault now (FaultTrigger::Manual).
  void trigger();
  bool triggered() const { return faulting_.load(); }
  // Frames received (payloads of good frames), in order.
  std::vector<Bytes> received() const;

 private:
  // What the pad's thread does when an entry falls due.
  enum class Action { Send, StartFault, FaultyAnswer };
  struct Outgoing {
    Clock::time_point due;
    Action action;
    Bytes bytes;
  };
  void schedule(int delayMs, Action action, Bytes bytes = {});
  void run();
  void onFrame(const Bytes& payload);
  void reply(const Bytes& payload, int delayMs = 0);
  void startFault();
  void streamFault();
  Bytes framed(const Bytes& payload) const;
  // Sends bytes at the pad's pace; sendPaced writes what has fallen due.
  void send(const Bytes& bytes);
  void sendPaced();

  PtyPair pty_;
  const Exchange exchange_;
  const LineFault fault_;
  const FaultTrigger trigger_;
  const std::chrono::microseconds perByte_;
  Bytes paced_;  // bytes waiting for their time: [pacedSent_, end)
  std::size_t pacedSent_ = 0;
  Clock::time_point pacedSince_{};
  mutable std::mutex mutex_;
  std::vector<Outgoing> outgoing_;
  std::vector<Bytes> received_;
  int deviceChecks_ = 0;
  bool requestSeen_ = false;
  bool answered_ = false;
  std::atomic<bool> faulting_{false};
  std::atomic<bool> manualTrigger_{false};
  Clock::time_point faultSince_{};
  std::uint64_t streamed_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace orveka::test
