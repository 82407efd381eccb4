/*
 * Opens a raw serial line, either a new pseudo-terminal or an existing device, and moves bytes
 * over it without blocking. Both open methods release the former line first and store the new
 * descriptors only after every step has succeeded, so a failed open leaves the line closed. Reads
 * and writes then share that one descriptor until a hang-up or release.
 */
#include "sim/pad_line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace orveka::sim {
namespace {

int makeRaw(int fd, speed_t speed) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return errno;
  ::cfmakeraw(&tio);
  // CLOCAL ignores the modem control lines, so a cable without carrier detect still works; CREAD
  // turns the receiver on.
  tio.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  return ::tcsetattr(fd, TCSANOW, &tio) == 0 ? 0 : errno;
}

// Any rate other than 9600 or 19200 becomes 38400, including 0.
speed_t termiosSpeed(std::uint32_t baud) {
  return baud == 9600 ? B9600 : baud == 19200 ? B19200 : B38400;
}

}  // namespace

int PadLine::openPseudoTerminal() {
  release();
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master < 0) return errno;
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    // Saved first because close() may overwrite errno.
    const int error = errno;
    ::close(master);
    return error;
  }
  char name[128];
  if (::ptsname_r(master, name, sizeof name) != 0) {
    const int error = errno;
    ::close(master);
    return error;
  }
  const int hold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (hold < 0) {
    const int error = errno;
    ::close(master);
    return error;
  }
  // Raw from the start: no echo of the pad's bytes back to the pad, no line editing.
  const int error = makeRaw(hold, B38400);
  if (error != 0) {
    ::close(hold);
    ::close(master);
    return error;
  }
  fd_ = master;
  slaveHold_ = hold;
  path_ = name;
  return 0;
}

int PadLine::openDevice(const std::string& path, std::uint32_t baud) {
  release();
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  // A path that is no terminal is used as it is, and `baud` has no effect.
  const int error = ::isatty(fd) ? makeRaw(fd, termiosSpeed(baud)) : 0;
  if (error != 0) {
    ::close(fd);
    return error;
  }
  fd_ = fd;
  path_ = path;
  return 0;
}

long PadLine::read(std::uint8_t* buffer, std::size_t capacity) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, capacity);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : -1;
  }
}

long PadLine::write(const std::uint8_t* bytes, std::size_t count) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t n = ::write(fd_, bytes, count);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // A full output queue counts as 0 bytes taken, so the caller still holds all `count` bytes to
    // offer again.
    return errno == EAGAIN ? 0 : -1;
  }
}

void PadLine::hangUp() {
  if (fd_ >= 0) ::close(fd_);
  // With -1 here a second call does nothing, and read() and write() return -1.
  fd_ = -1;
}

void PadLine::release() {
  hangUp();
  if (slaveHold_ >= 0) ::close(slaveHold_);
  slaveHold_ = -1;
}

}  // namespace orveka::sim
