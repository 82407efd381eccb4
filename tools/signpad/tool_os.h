#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace orveka::signpad {

// The tool's calls on the operating system that keep no state, written once per platform
// (tool_os_posix.cpp, tool_os_win32.cpp). What holds state or waits (Ctrl-C, the settings
// watch, the secret input's terminal mode) has a pair of its own.

// Makes the console show the UTF-8 that signpad prints (pad texts, the preview); nothing to
// do where terminals take UTF-8 already.
void prepareConsoleOutput();

struct TerminalSize {
  int columns = 0;
  int lines = 0;
};

// The size of the terminal that standard error writes to, once it is set to take the cursor
// movements that redraw a picture in place; none when standard error is a pipe or a file, or
// the terminal cannot move its cursor.
std::optional<TerminalSize> errorTerminal();

// `size` bytes from the system's secure random source; false when it gives none.
bool randomBytes(std::uint8_t* out, std::size_t size);

}  // namespace orveka::signpad
