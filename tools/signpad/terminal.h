#pragma once

#include <optional>

namespace orveka::signpad {

struct TerminalSize {
  int columns = 0;
  int lines = 0;
};

// The size of the terminal that standard error writes to, once it is set to take the cursor
// movements that redraw a picture in place; none when standard error is a pipe or a file, or
// the terminal cannot move its cursor.
std::optional<TerminalSize> errorTerminal();

}  // namespace orveka::signpad
