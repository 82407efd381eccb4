#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orveka::sim {

// The pad's end of a serial line: the master side of a pseudo-terminal it creates (the library
// opens the slave path as it would a serial port), or a serial device path it is given.
class PadLine {
 public:
  PadLine() = default;
  ~PadLine() { release(); }
  PadLine(const PadLine&) = delete;
  PadLine& operator=(const PadLine&) = delete;

  // A new pseudo-terminal; its slave is held open in raw mode so the line keeps its settings
  // (and the master reads no hang-up) while the library has it closed. 0 or an errno value.
  int openPseudoTerminal();
  // A device the library reaches some other way, raw 8N1 at `baud`. 0 or an errno value.
  int openDevice(const std::string& path, std::uint32_t baud);

  // The path the library opens.
  const std::string& devicePath() const { return path_; }
  // For poll(); -1 once hung up.
  int fd() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }

  // Non-blocking: the bytes there are (0 when none); -1 when the line failed.
  long read(std::uint8_t* buffer, std::size_t capacity);
  // Non-blocking: the bytes taken (possibly fewer than `count`); -1 when the line failed.
  long write(const std::uint8_t* bytes, std::size_t count);

  // Closes the pad's side: the line hangs up under the library. A pseudo-terminal's number
  // stays taken until the line is released (a new line, or the destructor): its path then names
  // no device, as an unplugged adapter's, rather than another program's line made meanwhile.
  void hangUp();

 private:
  void release();

  int fd_ = -1;
  int slaveHold_ = -1;
  std::string path_;
};

}  // namespace orveka::sim
