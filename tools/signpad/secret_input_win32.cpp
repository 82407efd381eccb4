#include <windows.h>

#include <cstdio>
#include <iostream>

#include "secret_input.h"

namespace orveka::signpad {

bool readSecretLine(const std::string& prompt, std::string* line) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  // GetConsoleMode succeeds only on a console: a pipe or a file is read as it is.
  const bool terminal = input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &saved) != 0;
  if (terminal) {
    std::fprintf(stderr, "%s", prompt.c_str());
    SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  }
  const bool read = static_cast<bool>(std::getline(std::cin, *line));
  if (terminal) {
    SetConsoleMode(input, saved);
    std::fprintf(stderr, "\n");
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return read;
}

}  // namespace orveka::signpad
