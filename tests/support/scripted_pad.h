#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_pair.h"

namespace orveka::test {

using Bytes = std::vector<std::uint8_t>;

// A pad played by the test on a real pseudo-terminal: its own thread assembles the frames the
// library sends, records them, and answers each by the handler set for its command code (the
// device check 0xA0 is answered with ACK unless set otherwise).
class ScriptedPad {
 public:
  using Clock = std::chrono::steady_clock;
  using Handler = std::function<void(ScriptedPad& pad, const Bytes& payload)>;

  ScriptedPad();
  ~ScriptedPad();
  ScriptedPad(const ScriptedPad&) = delete;
  ScriptedPad& operator=(const ScriptedPad&) = delete;

  const std::string& devicePath() const { return pty_.devicePath(); }

  // Handlers run on the pad's thread.
  void on(std::uint8_t code, Handler handler);
  // Sends a frame carrying `payload` after `delayMs` (0: now); frames go out in due order.
  void send(const Bytes& payload, int delayMs = 0);
  void sendRaw(const Bytes& bytes, int delayMs = 0);

  // Payloads received, in order.
  std::vector<Bytes> received() const;
  std::vector<Bytes> received(std::uint8_t code) const;
  std::size_t count(std::uint8_t code) const;
  // Waits until `n` frames with `code` have arrived; false on time-out.
  bool waitFor(std::uint8_t code, std::size_t n, int timeoutMs = 5000) const;
  // When the last byte of the latest frame sent went out.
  Clock::time_point lastSentAt() const;

  // Hangs up the line: the library's port sees the pad gone.
  void hangUp();

 private:
  struct Outgoing {
    Clock::time_point due;
    Bytes bytes;
  };
  void run();

  PtyPair pty_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::uint8_t, Handler> handlers_;
  std::vector<Outgoing> outgoing_;
  std::vector<Bytes> received_;
  Clock::time_point lastSentAt_{};
  bool stopping_ = false;
  bool hangUpRequested_ = false;
  std::thread thread_;
};

// The pad's answers.
Bytes frameBytes(const Bytes& payload);
Bytes entryAnswer(const std::string& text);   // 0xB3, two length digits, the text
Bytes pinAnswer(const std::string& field16);  // 0xB4 "16", two extra bytes, the field
inline Bytes replyCode(std::uint8_t code) {
  return {code};
}

}  // namespace orveka::test
