#include <sys/ioctl.h>
#include <unistd.h>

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
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return TerminalSize{size.ws_col, size.ws_row};
}

}  // namespace orveka::signpad
