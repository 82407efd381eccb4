#include <windows.h>

#include "console_output.h"

namespace orveka::signpad {

// Only the console's own code page changes; what goes to a pipe or a file is UTF-8 anyway.
void prepareConsoleOutput() {
  SetConsoleOutputCP(CP_UTF8);
}

}  // namespace orveka::signpad
