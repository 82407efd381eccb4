#include <windows.h>

#include <algorithm>

#include "base/os.h"
#include "link/serial_port.h"
#include "report/failure_note.h"

namespace orveka {
namespace {

using Ticks = ULONGLONG;

DWORD remainingMs(Ticks deadline) {
  const Ticks now = GetTickCount64();
  return now < deadline ? static_cast<DWORD>(std::min<Ticks>(deadline - now, INFINITE - 1)) : 0;
}

int lastErrorOr(int fallback) {
  const DWORD error = GetLastError();
  return error != 0 ? static_cast<int>(error) : fallback;
}

// One overlapped operation slot: its structure and its manual-reset event.
struct Overlapped {
  OVERLAPPED ov{};

  Overlapped() { ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr); }
  ~Overlapped() {
    if (ov.hEvent != nullptr) CloseHandle(ov.hEvent);
  }
  Overlapped(const Overlapped&) = delete;
  Overlapped& operator=(const Overlapped&) = delete;

  void reset() {
    const HANDLE event = ov.hEvent;
    ov = OVERLAPPED{};
    ov.hEvent = event;
  }
};

}  // namespace

struct SerialPort::Native {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // interrupt() sets it; every wait watches it while it polls the driver's input queue.
  HANDLE wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Overlapped reading;
  Overlapped writing;
  DWORD eventMask = 0;
  std::uint32_t baud = 38400;
  int lastError = 0;

  ~Native() {
    if (wake != nullptr) CloseHandle(wake);
  }

  bool interrupted() const {
    return wake != nullptr && WaitForSingleObject(wake, 0) == WAIT_OBJECT_0;
  }

  // Bytes waiting in the driver's input queue; kQueueUnknown when the device cannot say.
  static constexpr long kQueueUnknown = -1;
  long queuedInput() const {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle, &errors, &status)) return kQueueUnknown;
    return static_cast<long>(status.cbInQue);
  }

  // A failed device reports itself at once: waiting on would only delay the caller's failure.
  Wait failed(int fallback) {
    lastError = lastErrorOr(fallback);
    return Wait::Failed;
  }

  // Sits out `ms` (or until interrupt()): the pause between wait completions that brought no bytes.
  Wait sitOut(DWORD ms, Wait result) const {
    if (wake == nullptr) {
      Sleep(ms);
      return result;
    }
    return WaitForSingleObject(wake, ms) == WAIT_OBJECT_0 ? Wait::Interrupted : result;
  }

  // Ends an overlapped operation that is still running and waits (bounded) for it to let go of
  // its structure.
  void abandon(Overlapped& slot) const {
    CancelIoEx(handle, &slot.ov);
    WaitForSingleObject(slot.ov.hEvent, 2000);
  }

  int applyTimeouts() const {
    // Reads return at once with what is queued; writes are bounded by the driver too (twice the
    // line time per byte plus a second), besides the bound write() keeps itself.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 2 * ((10000 + baud - 1) / baud);
    timeouts.WriteTotalTimeoutConstant = 1000;
    return SetCommTimeouts(handle, &timeouts) ? 0 : lastErrorOr(-1);
  }

  int setMask(DWORD mask) {
    if (!SetCommMask(handle, mask)) return lastErrorOr(-1);
    eventMask = mask;
    return 0;
  }
};

SerialPort::SerialPort() : native_(std::make_unique<Native>()) {}

SerialPort::~SerialPort() {
  close();
}

int SerialPort::open(const std::string& device) {
  if (native_->handle != INVALID_HANDLE_VALUE) return ERROR_BUSY;
  if (native_->reading.ov.hEvent == nullptr || native_->writing.ov.hEvent == nullptr) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // Share mode 0: a port another program (or another link) holds is refused.
  const HANDLE handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastErrorOr(-1);
  native_->handle = handle;
  native_->lastError = 0;
  // Breaks, line errors and received bytes, and reads that never block, until the link narrows
  // the mask.
  const int failed =
      native_->setMask(EV_BREAK | EV_ERR | EV_RXCHAR) != 0 || native_->applyTimeouts() != 0;
  if (failed) {
    const int error = lastErrorOr(-1);
    close();
    return error;
  }
  return 0;
}

void SerialPort::close() {
  if (native_->handle == INVALID_HANDLE_VALUE) return;
  CloseHandle(native_->handle);
  native_->handle = INVALID_HANDLE_VALUE;
}

bool SerialPort::isOpen() const {
  return native_->handle != INVALID_HANDLE_VALUE;
}

int SerialPort::setup(std::uint32_t baud) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(native_->handle, &dcb)) return lastErrorOr(-1);
  const std::uint32_t speed = baud == 9600 || baud == 19200 ? baud : 38400;
  dcb.BaudRate = speed;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  if (!SetCommState(native_->handle, &dcb)) return lastErrorOr(-1);
  native_->baud = speed;
  return native_->applyTimeouts();
}

int SerialPort::setHandshakingOff() {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(native_->handle, &dcb)) return lastErrorOr(-1);
  // No flow control either way; DTR and RTS stay raised for pads that draw on them.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  return SetCommState(native_->handle, &dcb) ? 0 : lastErrorOr(-1);
}

int SerialPort::setEventMaskReceive() {
  if (native_->handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return native_->setMask(EV_RXCHAR);
}

int SerialPort::setNonBlockingReads() {
  if (native_->handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return native_->applyTimeouts();
}

// Polls the driver's input queue instead of issuing WaitCommEvent: Wine's serial driver runs each
// WaitCommEvent on a helper thread that ends without the loader's thread detach, and after a few
// hundred of them LoadLibrary and new threads in the process hang or fault. A short poll step
// costs nothing measurable and ends at once on interrupt().
SerialPort::Wait SerialPort::waitForEvent(std::uint32_t timeoutMs) {
  constexpr DWORD kPollMs = 2;
  Native& n = *native_;
  const Ticks deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (n.interrupted()) return Wait::Interrupted;
    if (n.handle == INVALID_HANDLE_VALUE) {
      n.lastError = ERROR_INVALID_HANDLE;
      return Wait::Failed;
    }
    // A driver that cannot say what it holds has lost the device: the wait fails at once.
    const long queued = n.queuedInput();
    if (queued == Native::kQueueUnknown) return n.failed(ERROR_BAD_COMMAND);
    if (queued > 0) return Wait::Received;
    const DWORD left = remainingMs(deadline);
    if (left == 0) return Wait::Timeout;
    if (n.sitOut(std::min(kPollMs, left), Wait::Timeout) == Wait::Interrupted) {
      return Wait::Interrupted;
    }
  }
}

SerialPort::Wait SerialPort::sitOut(std::uint32_t timeoutMs) {
  if (native_->interrupted()) return Wait::Interrupted;
  return native_->sitOut(timeoutMs, Wait::Timeout);
}

int SerialPort::write(const std::uint8_t* bytes, std::size_t count) {
  Native& n = *native_;
  if (n.handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  // Allow the line twice the time the bytes need, plus a second.
  const Ticks lineMs = static_cast<Ticks>(count) * 10 * 1000 / n.baud;
  const Ticks deadline = GetTickCount64() + 1000 + 2 * lineMs;
  std::size_t done = 0;
  while (done < count) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 20));
    n.writing.reset();
    DWORD written = 0;
    if (!WriteFile(n.handle, bytes + done, chunk, &written, &n.writing.ov)) {
      if (GetLastError() != ERROR_IO_PENDING) return lastErrorOr(-1);
      if (WaitForSingleObject(n.writing.ov.hEvent, remainingMs(deadline)) != WAIT_OBJECT_0) {
        n.abandon(n.writing);
        return ERROR_TIMEOUT;
      }
      if (!GetOverlappedResult(n.handle, &n.writing.ov, &written, FALSE)) return lastErrorOr(-1);
    }
    done += written;
    if (written == 0 && remainingMs(deadline) == 0) return ERROR_TIMEOUT;
    if (written == 0) Sleep(1);
  }
  return 0;
}

int SerialPort::read(std::uint8_t* buffer, std::size_t capacity, std::size_t* got) {
  Native& n = *native_;
  *got = 0;
  if (n.handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  // Only what is queued is asked for, so the read completes at once even on a driver that
  // holds an overlapped read with nothing queued until bytes come.
  const long queued = n.queuedInput();
  if (queued == Native::kQueueUnknown) return lastErrorOr(-1);
  if (queued == 0 || capacity == 0) return 0;
  const DWORD want =
      static_cast<DWORD>(std::min<std::size_t>(capacity, static_cast<std::size_t>(queued)));
  n.reading.reset();
  DWORD received = 0;
  if (!ReadFile(n.handle, buffer, want, &received, &n.reading.ov)) {
    if (GetLastError() != ERROR_IO_PENDING) return lastErrorOr(-1);
    // The bytes are there; the bound only guards against a driver that still holds the read.
    if (WaitForSingleObject(n.reading.ov.hEvent, 1000) != WAIT_OBJECT_0) {
      n.abandon(n.reading);
      return ERROR_TIMEOUT;
    }
    if (!GetOverlappedResult(n.handle, &n.reading.ov, &received, FALSE)) return lastErrorOr(-1);
  }
  *got = received;
  return 0;
}

void SerialPort::setWakeThreshold(std::size_t) {
  // The wait polls the input queue and reports the first byte; polling has nothing to batch.
}

void SerialPort::interrupt() {
  if (native_->wake != nullptr) SetEvent(native_->wake);
}

void SerialPort::clearInterrupt() {
  if (native_->wake != nullptr) ResetEvent(native_->wake);
}

int SerialPort::lastError() const {
  return native_->lastError;
}

report::Reason portErrorReason(int error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return report::Reason::PortNotFound;
    // A COM port that another program holds answers "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return report::Reason::PortInUse;
    default:
      return report::Reason::PortFailed;
  }
}

std::string portErrorText(int error) {
  std::string text = systemErrorText(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return text + ": no such port (is the pad or its adapter plugged in?)";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return text + ": the port is in use by another program";
    case ERROR_BAD_COMMAND:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
      return text + ": the device failed or was removed (the pad or its adapter unplugged?)";
    default:
      return text;
  }
}

}  // namespace orveka
