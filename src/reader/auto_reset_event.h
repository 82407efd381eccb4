#pragma once

#include <condition_variable>
#include <mutex>

namespace orveka {

// An event that starts not signalled; set() wakes one wait() and the event resets itself.
// A set() with nobody waiting stays until the next wait().
class AutoResetEvent {
 public:
  void set() {
    const std::lock_guard lock(mutex_);
    signalled_ = true;
    changed_.notify_one();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_ = false;
};

}  // namespace orveka
