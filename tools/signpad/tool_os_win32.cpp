#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include "tool_os.h"

namespace orveka::signpad {

// Only the console's own code page changes; what goes to a pipe or a file is UTF-8 anyway.
void prepareConsoleOutput() {
  SetConsoleOutputCP(CP_UTF8);
}

std::optional<TerminalSize> errorTerminal() {
  const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode)) return std::nullopt;
  // Consoles before Windows 10 take no escape sequences: no drawing there.
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
      !SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return std::nullopt;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console, &info)) return std::nullopt;
  return TerminalSize{info.srWindow.Right - info.srWindow.Left + 1,
                      info.srWindow.Bottom - info.srWindow.Top + 1};
}

bool randomBytes(std::uint8_t* out, std::size_t size) {
  return BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) ==
         0;
}

}  // namespace orveka::signpad
