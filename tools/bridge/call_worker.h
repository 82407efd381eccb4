#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace orveka::bridge {

// The one thread that makes the library's calls, one at a time, so that the network thread
// never waits for a customer.
class CallWorker {
 public:
  CallWorker();
  ~CallWorker();
  CallWorker(const CallWorker&) = delete;
  CallWorker& operator=(const CallWorker&) = delete;

  // Runs `job` on the worker; the caller has made sure no other job is there.
  void post(std::function<void()> job);
  // Ends the thread once its job is done; `whileWaiting` (a cancel) is called once when a job
  // runs, which then has at most `seconds`, after which the thread is left to end with the
  // process.
  void stop(const std::function<void()>& whileWaiting, int seconds);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::function<void()>> job_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orveka::bridge
