#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "ui/cancel_wake.h"

namespace orveka::ui {
namespace {

// The write end of the relay's pipe, for the signal-safe side: -1 until the relay runs.
std::atomic<int> wakeWrite{-1};

// A thread blocked on a pipe until a cancel (a byte) or the library's unloading (the pipe's
// closing) comes: it costs nothing while it waits.
class CancelRelay {
 public:
  explicit CancelRelay(void (*deliver)()) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    readEnd_ = fds[0];
    writeEnd_ = fds[1];
    thread_ = std::thread([this, deliver] {
      std::uint8_t byte = 0;
      for (;;) {
        const ssize_t n = ::read(readEnd_, &byte, 1);
        if (n == 1) {
          deliver();
        } else if (n == 0 || errno != EINTR) {
          return;
        }
      }
    });
    wakeWrite.store(writeEnd_);
  }
  ~CancelRelay() {
    wakeWrite.store(-1);
    if (writeEnd_ >= 0) ::close(writeEnd_);
    if (thread_.joinable()) thread_.join();
    if (readEnd_ >= 0) ::close(readEnd_);
  }
  CancelRelay(const CancelRelay&) = delete;
  CancelRelay& operator=(const CancelRelay&) = delete;

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
  std::thread thread_;
};

}  // namespace

void startCancelWake(void (*deliver)()) {
  static const CancelRelay relay(deliver);
}

void wakeForCancel() {
  const int fd = wakeWrite.load();
  if (fd < 0) return;
  const int saved = errno;  // a signal handler's caller keeps its errno
  const std::uint8_t byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  errno = saved;
}

}  // namespace orveka::ui
