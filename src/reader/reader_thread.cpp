#include "reader/reader_thread.h"

#include <exception>
#include <utility>

namespace orveka {

bool ReaderThread::start(std::function<void()> body) {
  stop();
  stopRequested_.store(0);
  try {
    finished_ = std::make_unique<AutoResetEvent>();
    thread_ = std::thread([this, body = std::move(body)] {
      body();
      finished_->set();
    });
  } catch (const std::exception&) {
    finished_.reset();
    return false;
  }
  return true;
}

void ReaderThread::stop() {
  stopRequested_.store(1);
  if (finished_ == nullptr) return;
  link_.interruptWaits();
  finished_->wait();
  // The event was the thread's last act; joining only lets it return.
  if (thread_.joinable()) thread_.join();
  finished_.reset();
  link_.clearInterrupt();
}

}  // namespace orveka
