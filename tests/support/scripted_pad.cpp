/*
 * Plays the pad on the master side of the pseudo-terminal. One thread loops in run(): it hangs up
 * when asked, writes the queued messages that are due, then reads frames. Other threads only queue
 * bytes, set handlers and read the records, under mutex_. A frame that arrives is recorded,
 * announced through changed_ and passed to the handler for its first byte, whose answers go into
 * the same queue.
 */
#include "support/scripted_pad.h"

#include <algorithm>

#include "link/frame_codec.h"
#include "support/pad_frame_reader.h"

namespace orveka::test {

Bytes frameBytes(const Bytes& payload) {
  // Room for five bytes beyond the payload, then cut to the length encodeFrame returns.
  Bytes out(payload.size() + 5);
  out.resize(encodeFrame(payload, out));
  return out;
}

// Sized up front: inserting into a short vector trips a false bounds warning of GCC 12 at -O2.
Bytes entryAnswer(const std::string& text) {
  // Two digits hold at most 99: a text of 7 bytes gives "07", one of 100 gives "00" with the whole
  // text still following.
  const std::size_t n = text.size() % 100;
  Bytes payload(3 + text.size());
  payload[0] = 0xB3;
  payload[1] = static_cast<std::uint8_t>('0' + n / 10);
  payload[2] = static_cast<std::uint8_t>('0' + n % 10);
  std::copy(text.begin(), text.end(), payload.begin() + 3);
  return payload;
}

Bytes pinAnswer(const std::string& field16) {
  Bytes payload(5 + field16.size());
  const std::uint8_t head[] = {0xB4, '1', '6', 'x', 'y'};
  std::copy(std::begin(head), std::end(head), payload.begin());
  std::copy(field16.begin(), field16.end(), payload.begin() + 5);
  return payload;
}

ScriptedPad::ScriptedPad() {
  // Set before the thread starts, so that not even the first frame can miss its answer.
  on(0xA0, [](ScriptedPad& pad, const Bytes&) { pad.send({0x06}); });
  thread_ = std::thread([this] { run(); });
}

ScriptedPad::~ScriptedPad() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Joined with the lock released, because run() needs mutex_ to see stopping_.
  thread_.join();
}

void ScriptedPad::on(std::uint8_t code, Handler handler) {
  const std::lock_guard lock(mutex_);
  handlers_[code] = std::move(handler);
}

void ScriptedPad::send(const Bytes& payload, int delayMs) {
  sendRaw(frameBytes(payload), delayMs);
}

void ScriptedPad::sendRaw(const Bytes& bytes, int delayMs) {
  const std::lock_guard lock(mutex_);
  outgoing_.push_back({Clock::now() + std::chrono::milliseconds(delayMs), bytes});
  // Stable, so messages due at the same instant keep the order in which they were queued.
  std::stable_sort(outgoing_.begin(), outgoing_.end(),
                   [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
}

std::vector<Bytes> ScriptedPad::received() const {
  const std::lock_guard lock(mutex_);
  return received_;
}

std::vector<Bytes> ScriptedPad::received(std::uint8_t code) const {
  std::vector<Bytes> out;
  for (const Bytes& payload : received()) {
    if (!payload.empty() && payload[0] == code) out.push_back(payload);
  }
  return out;
}

std::size_t ScriptedPad::count(std::uint8_t code) const {
  return received(code).size();
}

bool ScriptedPad::waitFor(std::uint8_t code, std::size_t n, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::count_if(received_.begin(), received_.end(), [code](const Bytes& p) {
             return !p.empty() && p[0] == code;
           }) >= static_cast<std::ptrdiff_t>(n);
  });
}

ScriptedPad::Clock::time_point ScriptedPad::lastSentAt() const {
  const std::lock_guard lock(mutex_);
  return lastSentAt_;
}

// Not for use in a handler: it waits for the pad's thread, which is the one running the handler.
void ScriptedPad::hangUp() {
  std::unique_lock lock(mutex_);
  hangUpRequested_ = true;
  // The pad's thread closes the line itself, between two polls of it.
  changed_.wait(lock, [this] { return pty_.masterFd() < 0; });
}

void ScriptedPad::run() {
  PadFrameReader reader;
  for (;;) {
    int waitMs = 5;
    {
      std::unique_lock lock(mutex_);
      if (stopping_) return;
      if (hangUpRequested_ && pty_.masterFd() >= 0) {
        outgoing_.clear();
        pty_.hangUp();
        changed_.notify_all();
      }
      const auto now = Clock::now();
      while (!outgoing_.empty() && outgoing_.front().due <= now && pty_.masterFd() >= 0) {
        pty_.write(outgoing_.front().bytes);
        lastSentAt_ = Clock::now();
        outgoing_.erase(outgoing_.begin());
      }
      if (!outgoing_.empty()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(outgoing_.front().due - now);
        // With the next message due in 3 ms the read waits 3 ms, with 40 ms only 5, so a stop or a
        // newly queued message is noticed soon.
        waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, 5));
      }
    }
    const int fd = pty_.masterFd();
    if (fd < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    reader.readFrom(fd, waitMs, [this](const Bytes& payload) {
      // Copied under the lock but called after its release, since send() and on() take the same
      // mutex.
      Handler handler;
      {
        const std::lock_guard lock(mutex_);
        received_.push_back(payload);
        const auto found = handlers_.find(payload[0]);
        if (found != handlers_.end()) handler = found->second;
      }
      changed_.notify_all();
      if (handler) handler(*this, payload);
    });
  }
}

}  // namespace orveka::test
