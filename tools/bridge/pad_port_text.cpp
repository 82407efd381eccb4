/*
 * Reads a COM port number from 1 to 255, with or without the prefix in either case.
 */
#include "pad_port_text.h"

namespace orveka::bridge {

std::optional<int> parsePadPort(std::string_view text) {
  if (text.size() >= 3 && (text[0] == 'C' || text[0] == 'c') &&
      (text[1] == 'O' || text[1] == 'o') && (text[2] == 'M' || text[2] == 'm')) {
    text.remove_prefix(3);
  }
  // Three digits at most, so port cannot overflow; "COM07" is refused.
  if (text.empty() || text.size() > 3 || text.front() == '0') return std::nullopt;
  int port = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 255) return std::nullopt;
  return port;
}

}  // namespace orveka::bridge
