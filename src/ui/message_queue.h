#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "ui/window_messages.h"

namespace orveka::ui {

// The posted messages of one open dialog. Any thread posts; the dialog's own thread takes.
class MessageQueue {
 public:
  static constexpr std::uint32_t kForever = 0xFFFFFFFFu;

  // Starts accepting posts, with nothing left from an earlier window.
  void open();
  // Stops accepting posts and drops whatever is left.
  void close();
  bool isOpen() const;

  // False (the message dropped) when the queue is not open.
  bool post(const Message& message);
  bool tryTake(Message& out);
  // Returns when a message is waiting, wake() was called, or maxMs passed.
  void waitFor(std::uint32_t maxMs);
  // Ends a waitFor under way (or the next one) without a message: a timer changed.
  void wake();

  // Called after every post and wake, outside the lock: a backend that waits in its own event
  // loop uses it to end that wait.
  void setWakeHook(std::function<void()> hook);

 private:
  void notify(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Message> messages_;
  std::function<void()> wakeHook_;
  bool open_ = false;
  bool woken_ = false;
};

}  // namespace orveka::ui
