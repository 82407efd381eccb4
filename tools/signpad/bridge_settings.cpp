/*
 * Reads the text settings of the bridge from the platform's settings store and supplies its token.
 * bridgeToken returns a well-formed stored token, or makes a new one and stores it before
 * returning it, so that the next call finds the same one.
 */
#include "bridge_settings.h"

#include <array>
#include <cstring>

#include "access_policy.h"
#include "base/secure_wipe.h"
#include "settings/settings_backend.h"
#include "tool_os.h"

namespace orveka::signpad {

std::optional<std::string> readTextSetting(const char* name) {
  std::array<std::uint8_t, 4096> buffer{};
  const ValueRead read = platformSettings().read(name, buffer);
  if (read.status != ValueStatus::Ok) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(buffer.data()), read.size);
  // The NUL padding is cut first; otherwise a newline before it would not be the last character.
  // "abc", a newline and two NULs give "abc".
  text.resize(strnlen(text.c_str(), text.size()));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> bridgeToken(std::string* error) {
  std::optional<std::string> stored = readTextSetting(kBridgeToken);
  if (stored && bridge::wellFormedToken(*stored)) return stored;
  std::array<std::uint8_t, 32> bytes{};
  if (!randomBytes(bytes.data(), bytes.size())) {
    *error = "no random bytes for the bridge token";
    return std::nullopt;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string token;
  for (const std::uint8_t b : bytes) {
    // High half first: byte 0x4f adds "4f".
    token.push_back(kDigits[b >> 4]);
    token.push_back(kDigits[b & 15]);
  }
  secureWipe(bytes.data(), bytes.size());
  if (!platformSettings().write(
          kBridgeToken, {reinterpret_cast<const std::uint8_t*>(token.data()), token.size()})) {
    *error = std::string("cannot store ") + kBridgeToken;
    return std::nullopt;
  }
  return token;
}

}  // namespace orveka::signpad
