#pragma once

#include <atomic>

namespace orveka {

// The controllers are single global objects: one exported call may run at a time. A second call,
// from another thread or re-entered from a dialog's message loop, is refused at once.
class CallGuard {
 public:
  CallGuard() : held_(!busy().exchange(true, std::memory_order_acquire)) {}
  ~CallGuard() {
    if (held_) busy().store(false, std::memory_order_release);
  }
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;

  bool held() const { return held_; }

 private:
  static std::atomic<bool>& busy() {
    static std::atomic<bool> flag{false};
    return flag;
  }
  bool held_;
};

}  // namespace orveka
