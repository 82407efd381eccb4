/*
 * Hands messages from posting threads to the dialog's thread, with one mutex over the deque, both
 * flags and the hook. tryTake does not wait for a message, so a taker pairs it with waitFor.
 */
#include "ui/message_queue.h"

#include <chrono>

namespace orveka::ui {

void MessageQueue::open() {
  const std::lock_guard lock(mutex_);
  messages_.clear();
  woken_ = false;
  open_ = true;
}

void MessageQueue::close() {
  const std::lock_guard lock(mutex_);
  open_ = false;
  messages_.clear();
}

bool MessageQueue::isOpen() const {
  const std::lock_guard lock(mutex_);
  return open_;
}

// Needs the lock held and gives it up before running a copy of the hook, so the hook may use the
// queue without deadlock.
void MessageQueue::notify(std::unique_lock<std::mutex>& lock) {
  changed_.notify_all();
  const std::function<void()> hook = wakeHook_;
  lock.unlock();
  if (hook) hook();
}

bool MessageQueue::post(const Message& message) {
  std::unique_lock lock(mutex_);
  if (!open_) return false;
  messages_.push_back(message);
  notify(lock);
  return true;
}

bool MessageQueue::tryTake(Message& out) {
  const std::lock_guard lock(mutex_);
  if (messages_.empty()) return false;
  out = messages_.front();
  messages_.pop_front();
  return true;
}

void MessageQueue::waitFor(std::uint32_t maxMs) {
  std::unique_lock lock(mutex_);
  const auto ready = [this] { return !messages_.empty() || woken_; };
  if (maxMs == kForever) {
    changed_.wait(lock, ready);
  } else {
    changed_.wait_for(lock, std::chrono::milliseconds(maxMs), ready);
  }
  // Reset on each return, so a wake ends one wait; one that came before the wait is seen at once.
  woken_ = false;
}

void MessageQueue::wake() {
  std::unique_lock lock(mutex_);
  woken_ = true;
  notify(lock);
}

void MessageQueue::setWakeHook(std::function<void()> hook) {
  const std::lock_guard lock(mutex_);
  wakeHook_ = std::move(hook);
}

}  // namespace orveka::ui
