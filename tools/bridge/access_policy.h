#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orveka::bridge {

// Who may use the bridge: pages of the allowed origins (and the bridge's own demo page), and
// local programs that present the token. Every request's Host must be a loopback name, so that a
// page on a name that resolves to 127.0.0.1 (DNS rebinding) gets nothing.
class AccessPolicy {
 public:
  enum class Verdict {
    Allowed,
    BadHost,        // Host is no loopback name: 403
    OriginRefused,  // an Origin not on the list
    NoToken,        // no Origin and no token: 401
    WrongToken,     // no Origin and a token that is not the bridge's: 401
  };

  AccessPolicy(std::vector<std::string> origins, std::string token, unsigned short port);

  // `origin` and `authorization` as the request's headers (nullopt: no such header).
  Verdict check(std::string_view host, const std::optional<std::string_view>& origin,
                const std::optional<std::string_view>& authorization) const;
  // A browser origin that may make calls (the list, or the bridge's own pages).
  bool originAllowed(std::string_view origin) const;

  static const char* reason(Verdict verdict);

 private:
  std::vector<std::string> origins_;
  std::string token_;
  unsigned short port_;
};

// A Host header that names this machine's loopback: 127.0.0.1, localhost or [::1], with or
// without a port.
bool loopbackHost(std::string_view host);
// A listen address the bridge takes: 127.0.0.1 or ::1 (and [::1]).
bool loopbackListenAddress(std::string_view address);
// The Bridge-Origins setting: entries separated by commas or spaces, each exactly
// scheme://host[:port] with scheme http or https. nullopt, with the bad entry in `error`,
// when one is not.
std::optional<std::vector<std::string>> parseOrigins(std::string_view text, std::string* error);
// 64 hexadecimal digits.
bool wellFormedToken(std::string_view token);

}  // namespace orveka::bridge
