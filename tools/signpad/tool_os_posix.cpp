/*
 * Answers the tool's stateless system calls on Linux, from standard error's terminal and the
 * kernel's random source.
 */
#include <sys/ioctl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tool_os.h"

namespace orveka::signpad {

void prepareConsoleOutput() {}

std::optional<TerminalSize> errorTerminal() {
  if (::isatty(STDERR_FILENO) != 1) return std::nullopt;
  const char* type = std::getenv("TERM");
  if (type == nullptr || std::strcmp(type, "dumb") == 0) return std::nullopt;
  struct winsize size {};
  // A terminal may report 0 columns without an error; that counts as no size.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

bool randomBytes(std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // getrandom may give fewer bytes than asked, so each round continues at out + done.
    const ssize_t got = ::getrandom(out + done, size - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace orveka::signpad
