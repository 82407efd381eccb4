#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "call_watch.h"

namespace orveka::signpad {

int watchCall(const std::function<int()>& call, const std::function<void(bool)>& onEvent) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  sigset_t previous;
  // Blocked before the library starts its threads, so only the watcher takes Ctrl-C.
  pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      const timespec step{0, 20'000'000};
      onEvent(sigtimedwait(&interrupt, nullptr, &step) == SIGINT);
    }
  });
  const int result = call();
  done = true;
  watcher.join();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

}  // namespace orveka::signpad
