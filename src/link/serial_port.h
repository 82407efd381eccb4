#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "report/failure_note.h"

namespace orveka {

// One serial device as the pad link uses it. Implemented once per platform
// (serial_port_posix.cpp: termios; serial_port_win32.cpp: overlapped COM port).
//
// Contract of every member:
//  - open: opens the device for non-blocking use; 0 on success, a platform error code otherwise.
//    The port holds the device until close.
//  - close: releases the device; harmless when not open.
//  - setup: the line speed (9600, 19200 or 38400), 8 data bits, no parity, 1 stop bit; 0 on
//  success.
//  - setHandshakingOff, setEventMaskReceive, setNonBlockingReads: 0 on success.
//  - waitForEvent: waits at most timeoutMs for received bytes (for the wake threshold's worth,
//    where the port batches). Returns Received when bytes can be read, also when fewer than the
//    threshold came by the time-out; Timeout when none came, Interrupted after interrupt(), Failed
//    at once when the device failed (hung up, removed, an I/O error, or the port is not open);
//    lastError() then tells why. A failed device stays failed: callers end their exchange instead
//    of waiting again.
//  - write: returns when the device has taken all bytes; 0 on success, else the platform error
//    (a hung-up line fails at once). Bounded in time: a peer that never drains the line makes it
//    fail instead of hanging.
//  - read: returns at once with what is there (possibly 0 bytes); 0 on success, else the platform
//    error.
//  - setWakeThreshold: a hint that nothing useful can happen before `bytes` bytes are there, so
//    a wait may sleep until then (or its time-out) instead of waking for each byte. A port that
//    cannot batch its wake-ups ignores it.
//  - sitOut: waits timeoutMs without watching the line, so bytes that arrive meanwhile wake
//    nothing (they wait in the driver for the next read). Returns Timeout, or Interrupted after
//    interrupt().
//  - interrupt: callable from any thread, and from a signal handler (it neither locks nor
//    allocates); the wait under way, and every later wait until clearInterrupt, returns
//    Interrupted at once.
class SerialPort {
 public:
  enum class Wait { Received, Timeout, Interrupted, Failed };

  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  int open(const std::string& device);
  void close();
  bool isOpen() const;

  int setup(std::uint32_t baud);
  int setHandshakingOff();
  int setEventMaskReceive();
  int setNonBlockingReads();

  Wait waitForEvent(std::uint32_t timeoutMs);
  Wait sitOut(std::uint32_t timeoutMs);
  int write(const std::uint8_t* bytes, std::size_t count);
  int read(std::uint8_t* buffer, std::size_t capacity, std::size_t* got);
  void setWakeThreshold(std::size_t bytes);

  void interrupt();
  void clearInterrupt();

  // The platform error (errno, or a Win32 error code) behind the last Failed wait.
  int lastError() const;

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

// A platform error of the port in English, with what usually helps where that is known
// ("Permission denied: the user needs access to the device, usually the dialout group").
std::string portErrorText(int error);
// What kind of failure an open's error is (not found, in use, no permission, another).
report::Reason portErrorReason(int error);

}  // namespace orveka
