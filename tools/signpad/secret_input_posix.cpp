/*
 * Reads one line from standard input, with the terminal's echo off during the read and its saved
 * mode put back afterwards; input from a pipe or file gets no prompt.
 */
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "secret_input.h"

namespace orveka::signpad {

bool readSecretLine(const std::string& prompt, std::string* line) {
  termios saved{};
  const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    std::fprintf(stderr, "%s", prompt.c_str());
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool read = static_cast<bool>(std::getline(std::cin, *line));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter that ended the input was not echoed, so the cursor is still on the prompt's line.
    std::fprintf(stderr, "\n");
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return read;
}

}  // namespace orveka::signpad
