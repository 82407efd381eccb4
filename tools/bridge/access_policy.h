#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orveka::bridge {

// Who may use the bridge (of the bridge's own OS user: the peer check comes first): pages of the
// allowed origins, and whoever presents the token: a local program whatever Origin it sends, and
// the bridge's own demo page, which its user opens with the token in the address's fragment.
// An Origin header is the browser's word and any program can send one, so the bridge's own
// origin is worth nothing without the token. Every request's Host must be a loopback name, so
// that a page on a name that resolves to 127.0.0.1 (DNS rebinding) gets nothing.
class AccessPolicy {
 public:
  enum class Verdict {
    Allowed,
    BadHost,         // Host is no loopback name: 403
    OriginRefused,   // an Origin not on the list, and no token
    OwnPageNoToken,  // the bridge's own origin without the token
    NoToken,         // no Origin and no token: 401
    WrongToken,      // a token that is not the bridge's: 401
  };

  AccessPolicy(std::vector<std::string> origins, std::string token, unsigned short port);

  // `origin` as the request's header (nullopt: none); `token` as presentedToken() found it.
  Verdict check(std::string_view host, const std::optional<std::string_view>& origin,
                const std::optional<std::string_view>& token) const;
  // A browser origin of Bridge-Origins, whose pages may make calls without the token.
  bool originAllowed(std::string_view origin) const;

  static const char* reason(Verdict verdict);

 private:
  std::vector<std::string> origins_;
  std::string token_;
  unsigned short port_;
};

// The token a client presents: `Authorization: Bearer TOKEN`, or the WebSocket subprotocol
// `orveka.token.TOKEN` offered beside orveka.v1 (a browser's WebSocket sets no other header).
// nullopt when neither is there; an Authorization of another scheme is no token.
std::optional<std::string_view> presentedToken(const std::optional<std::string_view>& authorization,
                                               std::string_view protocols);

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
