/*
 * Cuts the program's name off a command line in one forward scan.
 */
#include "command_line_tail.h"

namespace orveka::launcher {

std::wstring commandLineTail(const std::wstring& commandLine) {
  std::size_t at = 0;
  if (!commandLine.empty() && commandLine[0] == L'"') {
    const std::size_t close = commandLine.find(L'"', 1);
    // Without a closing quote the whole line counts as the name and the tail is empty.
    at = close == std::wstring::npos ? commandLine.size() : close + 1;
  } else {
    while (at < commandLine.size() && commandLine[at] != L' ' && commandLine[at] != L'\t') ++at;
  }
  while (at < commandLine.size() && (commandLine[at] == L' ' || commandLine[at] == L'\t')) ++at;
  return commandLine.substr(at);
}

}  // namespace orveka::launcher
