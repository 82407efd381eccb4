#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "base/os.h"
#include "link/serial_port.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

struct SerialPort::Native {
  int fd = -1;
  // The line's settings as the port was opened, put back at close: a terminal named by a COM
  // setting must not be left raw with echo off.
  termios opened{};
  bool restoreOnClose = false;
  // A pipe whose read end is watched by every wait: interrupt() makes it readable.
  int wakeRead = -1;
  int wakeWrite = -1;
  std::uint32_t baud = 38400;
  // The line's settings once set up, and the VMIN they hold: with VTIME 0 a poll reports input
  // only once VMIN bytes are there, so a frame wakes its reader once rather than per byte.
  termios settings{};
  std::size_t wakeThreshold = 1;
  std::atomic<bool> interrupted{false};
  int lastError = 0;
  bool hungUp = false;  // the hang-up was seen with bytes still to read

  SerialPort::Wait failed(int error) {
    lastError = error;
    return SerialPort::Wait::Failed;
  }
};

SerialPort::SerialPort() : native_(std::make_unique<Native>()) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    native_->wakeRead = fds[0];
    native_->wakeWrite = fds[1];
  }
}

SerialPort::~SerialPort() {
  close();
  if (native_->wakeRead >= 0) ::close(native_->wakeRead);
  if (native_->wakeWrite >= 0) ::close(native_->wakeWrite);
}

int SerialPort::open(const std::string& device) {
  if (native_->fd >= 0) return EBUSY;
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (!::isatty(fd)) {
    ::close(fd);
    return ENOTTY;
  }
  // Another program of ours holding the port sees it in use, as on Windows.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  native_->restoreOnClose = ::tcgetattr(fd, &native_->opened) == 0;
  native_->fd = fd;
  native_->lastError = 0;
  native_->hungUp = false;
  return 0;
}

void SerialPort::close() {
  if (native_->fd < 0) return;
  if (native_->restoreOnClose) ::tcsetattr(native_->fd, TCSANOW, &native_->opened);
  native_->restoreOnClose = false;
  ::flock(native_->fd, LOCK_UN);
  ::close(native_->fd);
  native_->fd = -1;
}

bool SerialPort::isOpen() const {
  return native_->fd >= 0;
}

int SerialPort::setup(std::uint32_t baud) {
  termios tio{};
  if (::tcgetattr(native_->fd, &tio) != 0) return errno;
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  const speed_t speed = baud == 9600 ? B9600 : baud == 19200 ? B19200 : B38400;
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return errno;
  if (::tcsetattr(native_->fd, TCSANOW, &tio) != 0) return errno;
  native_->baud = baud == 9600 || baud == 19200 ? baud : 38400;
  return 0;
}

int SerialPort::setHandshakingOff() {
  termios tio{};
  if (::tcgetattr(native_->fd, &tio) != 0) return errno;
  tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  return ::tcsetattr(native_->fd, TCSANOW, &tio) == 0 ? 0 : errno;
}

// A termios port reports received bytes through poll; there is no separate event mask.
int SerialPort::setEventMaskReceive() {
  return native_->fd >= 0 ? 0 : EBADF;
}

int SerialPort::setNonBlockingReads() {
  termios tio{};
  if (::tcgetattr(native_->fd, &tio) != 0) return errno;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(native_->fd, TCSANOW, &tio) != 0) return errno;
  native_->settings = tio;
  native_->wakeThreshold = 1;
  const int flags = ::fcntl(native_->fd, F_GETFL);
  if (flags < 0 || ::fcntl(native_->fd, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
  return 0;
}

SerialPort::Wait SerialPort::waitForEvent(std::uint32_t timeoutMs) {
  Native& n = *native_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (n.interrupted.load(std::memory_order_acquire)) return Wait::Interrupted;
    if (n.fd < 0) return n.failed(EBADF);
    pollfd fds[2] = {{n.wakeRead, POLLIN, 0}, {n.fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, remainingMs(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return n.failed(errno);
    }
    if (ready == 0) {
      // The wake threshold only lets the wait sleep until a frame can be whole: bytes that came
      // meanwhile, fewer than the threshold, are news all the same (a slow line, a slow pad).
      int queued = 0;
      return ::ioctl(n.fd, FIONREAD, &queued) == 0 && queued > 0 ? Wait::Received : Wait::Timeout;
    }
    if (fds[0].revents != 0) return Wait::Interrupted;
    const short events = fds[1].revents;
    if ((events & POLLNVAL) != 0) return n.failed(EBADF);
    // A hung-up line (the adapter pulled out, the far end of a pseudo-terminal closed) reports
    // itself at once and for good, and reads then give nothing: waiting on would only delay the
    // caller's failure. Bytes that came before the hang-up are still read first.
    if ((events & (POLLERR | POLLHUP)) != 0) {
      // Once only: bytes fewer than the wake threshold may not come out of a read at all.
      int queued = 0;
      if (!n.hungUp && ::ioctl(n.fd, FIONREAD, &queued) == 0 && queued > 0) {
        n.hungUp = true;
        return Wait::Received;
      }
      return n.failed(EIO);
    }
    if ((events & POLLIN) != 0) return Wait::Received;
  }
}

SerialPort::Wait SerialPort::sitOut(std::uint32_t timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (native_->interrupted.load(std::memory_order_acquire)) return Wait::Interrupted;
    pollfd wake{native_->wakeRead, POLLIN, 0};
    const int ready = ::poll(&wake, 1, remainingMs(deadline));
    if (ready > 0) return Wait::Interrupted;
    if (ready == 0 || errno != EINTR) break;
  }
  // Without poll there is nothing to wait on but the clock.
  std::this_thread::sleep_for(std::chrono::milliseconds(remainingMs(deadline)));
  return native_->interrupted.load(std::memory_order_acquire) ? Wait::Interrupted : Wait::Timeout;
}

int SerialPort::write(const std::uint8_t* bytes, std::size_t count) {
  if (native_->fd < 0) return EBADF;
  // Allow the line twice the time the bytes need, plus a second.
  const auto lineMs = count * 10 * 1000 / native_->baud;
  const auto deadline = Clock::now() + std::chrono::milliseconds(1000 + 2 * lineMs);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(native_->fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return errno;
    pollfd out{native_->fd, POLLOUT, 0};
    const int left = remainingMs(deadline);
    if (left == 0) return ETIMEDOUT;
    if (::poll(&out, 1, left) < 0 && errno != EINTR) return errno;
    if ((out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return EIO;
  }
  return 0;
}

int SerialPort::read(std::uint8_t* buffer, std::size_t capacity, std::size_t* got) {
  *got = 0;
  if (native_->fd < 0) return EBADF;
  // A terminal read hands out at most 64 bytes at a time once VMIN is above that: read on until
  // the line is empty or the buffer full, so that what has come is taken in one go. A shorter
  // read emptied the line; a byte that came just after it wakes the next wait.
  constexpr ssize_t kTerminalChunk = 64;
  while (*got < capacity) {
    const ssize_t n = ::read(native_->fd, buffer + *got, capacity - *got);
    if (n > 0) {
      *got += static_cast<std::size_t>(n);
      if (n < kTerminalChunk) return 0;
      continue;
    }
    if (n == 0 || errno == EAGAIN) return 0;
    if (errno == EINTR) continue;
    return *got != 0 ? 0 : errno;
  }
  return 0;
}

void SerialPort::setWakeThreshold(std::size_t bytes) {
  const std::size_t wanted = std::clamp<std::size_t>(bytes, 1, 255);
  if (native_->fd < 0 || wanted == native_->wakeThreshold) return;
  termios tio = native_->settings;
  tio.c_cc[VMIN] = static_cast<cc_t>(wanted);
  tio.c_cc[VTIME] = 0;
  // Reads stay non-blocking (O_NONBLOCK), so VMIN only changes when a poll reports input.
  if (::tcsetattr(native_->fd, TCSANOW, &tio) == 0) native_->wakeThreshold = wanted;
}

void SerialPort::interrupt() {
  // An atomic store and a pipe write: safe in a signal handler, which must also find errno as the
  // interrupted code left it.
  const int savedErrno = errno;
  native_->interrupted.store(true, std::memory_order_release);
  if (native_->wakeWrite >= 0) {
    const std::uint8_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(native_->wakeWrite, &one, 1);
  }
  errno = savedErrno;
}

int SerialPort::lastError() const {
  return native_->lastError;
}

void SerialPort::clearInterrupt() {
  native_->interrupted.store(false, std::memory_order_release);
  std::uint8_t sink[64];
  while (native_->wakeRead >= 0 && ::read(native_->wakeRead, sink, sizeof sink) > 0) {
  }
}

report::Reason portErrorReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return report::Reason::PortPermission;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return report::Reason::PortNotFound;
    case EWOULDBLOCK:
    case EBUSY:
      return report::Reason::PortInUse;
    default:
      return report::Reason::PortFailed;
  }
}

std::string portErrorText(int error) {
  std::string text = systemErrorText(error);
  switch (error) {
    case EACCES:
    case EPERM:
      return text + ": the user needs access to the device, usually the dialout group";
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return text + ": no such device (is the pad or its adapter plugged in?)";
    case EWOULDBLOCK:
    case EBUSY:
      return text + ": the port is in use by another program";
    case ENOTTY:
      return text + ": the device is not a serial port";
    case EIO:
      return text + ": the line hung up (the pad or its adapter was unplugged)";
    default:
      return text;
  }
}

}  // namespace orveka
