#include "reader/reader_thread.h"

#include <exception>
#include <utility>

namespace orveka {

bool ReaderThread::start(std::function<void()> body) {
  stop();
  stopRequested_.store(false);
  try {
    thread_ = std::thread(std::move(body));
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void ReaderThread::stop() {
  stopRequested_.store(true);
  if (!thread_.joinable()) return;
  link_.interruptWaits();
  // The join orders the hand-over: what the body stored is visible once it returns.
  thread_.join();
  link_.clearInterrupt();
}

}  // namespace orveka
