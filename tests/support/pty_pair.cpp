/*
 * Gives tests a serial line and a settings folder of their own. PtyPair keeps the master side,
 * where the test acts as the pad, and leaves the slave's path for the library to open.
 * TempSettings points ORVEKA_CONFIG_DIR at a fresh folder and stores each setting as one file in
 * it. That variable belongs to the whole process, so the newest TempSettings wins and destroying
 * any of them unsets it.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace orveka::test {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as wait without end.
int msLeft(Clock::time_point deadline) {
  return static_cast<int>(std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

}  // namespace

PtyPair::PtyPair() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  path_ = ::ptsname(master_);
  slaveHold_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Raw mode keeps the terminal layer from echoing bytes, translating them or holding them back
  // until a newline, which would spoil binary frames.
  termios tio{};
  ::tcgetattr(slaveHold_, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(slaveHold_, TCSANOW, &tio);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
  hangUp();
  if (slaveHold_ >= 0) ::close(slaveHold_);
  slaveHold_ = -1;
}

void PtyPair::hangUp() {
  // The held slave side stays open: while one is open the system keeps the line's number, so the
  // path names nothing (as an unplugged adapter's does) instead of the next pseudo-terminal made,
  // by this test or one running beside it.
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

// Returns only once every byte is taken, waiting up to 100 ms at a time while the line is full, so
// it needs an open master and must not follow hangUp().
void PtyPair::write(const std::vector<std::uint8_t>& bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else {
      pollfd out{master_, POLLOUT, 0};
      ::poll(&out, 1, 100);
    }
  }
}

// Ends after quietMs without a byte, or after maxMs in total: with 50 and 200, bytes arriving
// every 20 ms are collected until 200 ms have passed.
std::vector<std::uint8_t> PtyPair::readUntilQuiet(int quietMs, int maxMs) const {
  std::vector<std::uint8_t> got;
  const auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
  for (;;) {
    pollfd in{master_, POLLIN, 0};
    const int wait = std::min(quietMs, msLeft(deadline));
    if (wait == 0 || ::poll(&in, 1, wait) <= 0 || (in.revents & POLLIN) == 0) return got;
    std::uint8_t chunk[4096];
    const ssize_t n = ::read(master_, chunk, sizeof chunk);
    if (n <= 0) return got;
    got.insert(got.end(), chunk, chunk + n);
  }
}

// Gives back fewer bytes when the time runs out or the line fails, so callers have to check the
// size.
std::vector<std::uint8_t> PtyPair::readExactly(std::size_t count, int maxMs) const {
  std::vector<std::uint8_t> got;
  const auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
  while (got.size() < count) {
    pollfd in{master_, POLLIN, 0};
    const int wait = msLeft(deadline);
    if (wait == 0 || ::poll(&in, 1, wait) <= 0 || (in.revents & POLLIN) == 0) break;
    std::uint8_t chunk[4096];
    // Never asks for more than is still wanted; surplus bytes stay on the line for the next read.
    const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - got.size()));
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
  }
  return got;
}

TempSettings::TempSettings() {
  // TMPDIR picks the file system the settings and the pictures go to (tmpfs or a disk).
  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                        "/orveka-settings-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
  const char* made = ::mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("no temporary folder");
  root_ = made;
  ::setenv("ORVEKA_CONFIG_DIR", root_.c_str(), 1);
}

TempSettings::~TempSettings() {
  ::unsetenv("ORVEKA_CONFIG_DIR");
  // The error_code form does not throw on a failed removal, which would end the program in a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void TempSettings::set(const std::string& name, const std::string& bytes) const {
  std::filesystem::create_directories(keyFolder());
  std::ofstream out(keyFolder() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// False means the file could not be opened; an empty file gives true and an empty string.
bool TempSettings::get(const std::string& name, std::string* bytes) const {
  std::ifstream in(keyFolder() + "/" + name, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

void TempSettings::setModel(const std::string& model) const {
  std::string record = model;
  // The record is always 10 bytes: PDX-5000 gets two zero bytes, and a longer name is cut.
  record.resize(10, '\0');
  set("Sign-Model", record);
}

void TempSettings::setPort(unsigned port, const std::string& device) const {
  set("COM" + std::to_string(port), device);
}

}  // namespace orveka::test
