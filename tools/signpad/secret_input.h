#pragma once

#include <string>

namespace orveka::signpad {

// One line from standard input without its newline. On a terminal it asks with `prompt` on
// stderr and does not echo what is typed. False at the end of the input.
bool readSecretLine(const std::string& prompt, std::string* line);

// Overwrites the characters of `text` before it goes, so a key does not linger in memory.
inline void wipe(std::string& text) {
  volatile char* bytes = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = '\0';
  text.clear();
}

}  // namespace orveka::signpad
