/*
 * Decides whether a request may use the bridge, from its Host, its Origin and the token it
 * carries. presentedToken() finds the token in the headers and returns a view into them, and
 * check() weighs it against the origins, token and port given to the constructor; reason() puts
 * the verdict into words. parseOrigins() turns the setting into the lower-case list that is later
 * compared exactly. No function here changes an AccessPolicy once it is built.
 */
#include "access_policy.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace orveka::bridge {
namespace {

bool allDigits(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "name" or "name:port", the name compared without regard to case.
bool hostIs(std::string_view host, std::string_view name) {
  if (host.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Only the host is folded to lower case, so `name` has to be given in lower case.
    if (std::tolower(static_cast<unsigned char>(host[i])) != name[i]) return false;
  }
  // What follows the name decides: "localhost:8080" leaves ":8080" and passes, "localhost.example"
  // leaves ".example" and fails.
  const std::string_view rest = host.substr(name.size());
  return rest.empty() || (rest.front() == ':' && allDigits(rest.substr(1)));
}

bool hostNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
}

// Both compared in full: no early exit that tells how much of a guess was right.
bool sameSecret(std::string_view a, std::string_view b) {
  // Different lengths set the flag before the loop, since "ab" against "abc" would show no
  // differing byte in it.
  unsigned char differ = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    differ |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  }
  return differ == 0;
}

}  // namespace

bool loopbackHost(std::string_view host) {
  return hostIs(host, "127.0.0.1") || hostIs(host, "localhost") || hostIs(host, "[::1]");
}

bool loopbackListenAddress(std::string_view address) {
  return address == "127.0.0.1" || address == "::1" || address == "[::1]";
}

bool wellFormedToken(std::string_view token) {
  return token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
           return std::isxdigit(static_cast<unsigned char>(c)) != 0;
         });
}

std::optional<std::vector<std::string>> parseOrigins(std::string_view text, std::string* error) {
  std::vector<std::string> origins;
  std::size_t at = 0;
  while (at < text.size()) {
    // The min() turns npos into the end of the text, so that the last entry needs no separator
    // after it.
    const std::size_t end = std::min(text.find_first_of(", \t\n", at), text.size());
    std::string entry(text.substr(at, end - at));
    at = end + 1;
    if (entry.empty()) continue;
    std::transform(entry.begin(), entry.end(), entry.begin(), [](char c) {
      return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    const std::size_t schemeEnd = entry.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? "" : entry.substr(0, schemeEnd);
    std::string_view rest = schemeEnd == std::string::npos
                                ? std::string_view()
                                : std::string_view(entry).substr(schemeEnd + 3);
    bool good = scheme == "http" || scheme == "https";
    std::string_view name = rest;
    // An IPv6 address has colons of its own, so its port is sought after the bracket: "[::1]:8080"
    // has close 4, inside "::1" and ":8080" left over.
    if (!rest.empty() && rest.front() == '[') {
      const std::size_t close = rest.find(']');
      good = good && close != std::string_view::npos && close > 1;
      if (good) {
        const std::string_view inside = rest.substr(1, close - 1);
        good = std::all_of(inside.begin(), inside.end(), [](char c) {
          return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':';
        });
        name = rest.substr(close + 1);
        good = good && (name.empty() || (name.front() == ':' && allDigits(name.substr(1))));
      }
    } else {
      const std::size_t colon = rest.find(':');
      name = rest.substr(0, colon);
      good = good && !name.empty() && std::all_of(name.begin(), name.end(), hostNameCharacter);
      if (colon != std::string_view::npos) good = good && allDigits(rest.substr(colon + 1));
    }
    if (!good) {
      if (error != nullptr) {
        *error = "\"" + entry + "\" is not an origin: scheme://host[:port], with http or https";
      }
      // One bad entry discards the whole list; text without entries gives an empty list instead.
      return std::nullopt;
    }
    origins.push_back(entry);
  }
  return origins;
}

AccessPolicy::AccessPolicy(std::vector<std::string> origins, std::string token, unsigned short port)
    : origins_(std::move(origins)), token_(std::move(token)), port_(port) {}

std::optional<std::string_view> presentedToken(const std::optional<std::string_view>& authorization,
                                               std::string_view protocols) {
  constexpr std::string_view kBearer = "Bearer ";
  if (authorization && authorization->substr(0, kBearer.size()) == kBearer) {
    return authorization->substr(kBearer.size());
  }
  constexpr std::string_view kTokenProtocol = "orveka.token.";
  std::size_t at = 0;
  while (at < protocols.size()) {
    // "orveka.v1, orveka.token.abc" is cut at the comma, the second item loses its leading space,
    // and "abc" is returned.
    const std::size_t end = std::min(protocols.find(',', at), protocols.size());
    std::string_view item = protocols.substr(at, end - at);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.substr(0, kTokenProtocol.size()) == kTokenProtocol) {
      return item.substr(kTokenProtocol.size());
    }
    at = end + 1;
  }
  return std::nullopt;
}

bool AccessPolicy::originAllowed(std::string_view origin) const {
  return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

AccessPolicy::Verdict AccessPolicy::check(std::string_view host,
                                          const std::optional<std::string_view>& origin,
                                          const std::optional<std::string_view>& token) const {
  // The Host comes first, so even the right token gets nothing under another name.
  if (!loopbackHost(host)) return Verdict::BadHost;
  // A token that is present settles it: a wrong one is refused even from an allowed origin, and
  // with an empty token_ none is accepted.
  if (token) {
    return !token_.empty() && sameSecret(*token, token_) ? Verdict::Allowed : Verdict::WrongToken;
  }
  if (!origin) return Verdict::NoToken;
  if (originAllowed(*origin)) return Verdict::Allowed;
  // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + string at -O3.
  const std::string port = std::string(":").append(std::to_string(port_));
  // These origins are refused too; the separate verdict lets reason() tell the demo page's user
  // what to do.
  for (const char* own : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
    if (*origin == std::string(own) + port) return Verdict::OwnPageNoToken;
  }
  return Verdict::OriginRefused;
}

const char* AccessPolicy::reason(Verdict verdict) {
  switch (verdict) {
    case Verdict::Allowed:
      return "allowed";
    case Verdict::BadHost:
      return "the Host header is not a loopback name (127.0.0.1, localhost, [::1])";
    case Verdict::OriginRefused:
      return "this origin is not allowed: add it to Bridge-Origins (signpad config set "
             "Bridge-Origins, or signpad serve --origin)";
    case Verdict::OwnPageNoToken:
      // A WebSocket close reason: at most 123 bytes.
      return "the demo page needs the token: open the address signpad serve --demo prints";
    case Verdict::NoToken:
      return "a program presents the bridge token (Authorization: Bearer; signpad serve "
             "--show-token)";
    case Verdict::WrongToken:
      return "the bridge token is wrong (signpad serve --show-token)";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "refused";
}

}  // namespace orveka::bridge
