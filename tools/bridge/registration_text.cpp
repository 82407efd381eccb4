/*
 * Writes the one-line text that registers a port, and reads it back strictly, refusing what does
 * not fit the form.
 */
#include "registration_text.h"

namespace orveka::bridge {

std::optional<std::uint16_t> registeredPort(std::string_view text) {
  constexpr std::string_view kKey = "port=";
  if (text.substr(0, kKey.size()) != kKey) return std::nullopt;
  text.remove_prefix(kKey.size());
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  // Five digits come to 99999 at most, so the sum below cannot overflow before the range check:
  // "70000" is read whole, then refused.
  if (text.empty() || text.size() > 5 || text.front() == '0') return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value < kPointerPortMin || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::string registrationText(std::uint16_t port) {
  return "port=" + std::to_string(port) + "\n";
}

}  // namespace orveka::bridge
