#include "call_worker.h"

#include <chrono>

namespace orveka::bridge {

CallWorker::CallWorker() : thread_([this] { loop(); }) {}

CallWorker::~CallWorker() {
  stop([] {}, 0);
}

void CallWorker::post(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    job_ = std::move(job);
  }
  wake_.notify_one();
}

void CallWorker::loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || job_.has_value(); });
    if (!job_) return;
    std::function<void()> job = std::move(*job_);
    job_.reset();
    running_ = true;
    // Run unlocked, so that stop() can take the mutex and call whileWaiting while the job is still
    // going.
    lock.unlock();
    job();
    lock.lock();
    running_ = false;
    wake_.notify_all();
  }
}

void CallWorker::stop(const std::function<void()>& whileWaiting, int seconds) {
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  stopping_ = true;
  job_.reset();
  wake_.notify_all();
  if (running_) {
    // Once: the library keeps a cancel for the call under way.
    lock.unlock();
    whileWaiting();
    lock.lock();
    wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return !running_; });
  }
  const bool ended = !running_;
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();  // a call that would not end: the process ends around it
  }
}

}  // namespace orveka::bridge
