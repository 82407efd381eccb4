/*
 * Empty POSIX counterpart of the Win32 code page switch, sparing callers a platform check.
 */
#include "console_output.h"

namespace orveka::signpad {

void prepareConsoleOutput() {}

}  // namespace orveka::signpad
