#pragma once

#include <string>

namespace orveka::launcher {

// What follows the program's name in a Windows command line (GetCommandLineW), as it was
// written: the launcher hands its arguments to signpad serve unchanged, quotes and all. The
// program's name ends at its closing quote when it starts with one, else at the first blank;
// the blanks after it are dropped.
std::wstring commandLineTail(const std::wstring& commandLine);

}  // namespace orveka::launcher
