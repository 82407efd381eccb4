/*
 * Answers plain HTTP requests without touching a socket: answerHttp takes a parsed request and an
 * HttpContext and returns the whole response. The Host is checked before the method and the path;
 * preflights and demo files need no token, while the status and metrics paths go through the full
 * policy check. Answers and refusals alike are built by answer(), which sets the common headers.
 * The context's callbacks count refusals, apply the rate and supply the texts.
 */
#include "http_routes.h"

#include <optional>
#include <string_view>

#include "demo_files.h"

namespace orveka::bridge {
namespace {

namespace http = boost::beast::http;

// nullopt means the header is absent, which is not the same as present but empty. The view points
// into the request and must not outlive it.
std::optional<std::string_view> header(const HttpRequest& request, http::field field) {
  const auto it = request.find(field);
  if (it == request.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

std::optional<std::string_view> header(const HttpRequest& request, std::string_view name) {
  const auto it = request.find(boost::beast::string_view(name.data(), name.size()));
  if (it == request.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

HttpResponse answer(const HttpRequest& request, http::status status, std::string_view type,
                    std::string body) {
  HttpResponse response(status, request.version());
  response.set(http::field::server, "signpad-bridge");
  response.set(http::field::content_type, boost::beast::string_view(type.data(), type.size()));
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.keep_alive(request.keep_alive());
  response.body() = request.method() == http::verb::head ? std::string() : std::move(body);
  // Content-Length is derived from the body, so this must come after the body is set.
  response.prepare_payload();
  return response;
}

// The CORS headers for an allowed origin (none for any other).
void allowOrigin(HttpResponse& response, std::string_view origin) {
  response.set(http::field::access_control_allow_origin,
               boost::beast::string_view(origin.data(), origin.size()));
  // The answer names one origin, so a cache must not reuse it for another.
  response.set(http::field::vary, "Origin");
}

}  // namespace

HttpResponse refusal(const HttpRequest& request, http::status status, const std::string& reason) {
  HttpResponse response = answer(request, status, "text/plain; charset=utf-8", reason + "\n");
  if (status == http::status::unauthorized) response.set(http::field::www_authenticate, "Bearer");
  return response;
}

HttpResponse answerHttp(const HttpRequest& request, const HttpContext& context) {
  const std::string_view host = header(request, http::field::host).value_or("");
  const std::optional<std::string_view> origin = header(request, http::field::origin);
  const std::string_view target(request.target().data(), request.target().size());
  // Without a '?' find gives npos and substr keeps everything; "/v1/status?x=1" becomes
  // "/v1/status".
  const std::string_view path = target.substr(0, target.find('?'));
  // Refusals by Host, Origin or token are counted through here; the 404 and 405 answers call
  // refusal() directly and are not.
  const auto refuse = [&](http::status status, AccessPolicy::Verdict verdict, const char* what) {
    if (context.refused) context.refused(what);
    return refusal(request, status, AccessPolicy::reason(verdict));
  };
  if (!loopbackHost(host))
    return refuse(http::status::forbidden, AccessPolicy::Verdict::BadHost, "host");

  // The preflight a browser sends before a page's fetch with headers of its own, or before a
  // page of a public origin reaches the loopback (the private/local network request headers).
  if (request.method() == http::verb::options) {
    // A browser sends no Authorization with a preflight, so only the origin can be judged here;
    // the token is checked on the request that follows.
    if (!origin || !context.policy->originAllowed(*origin)) {
      return refuse(http::status::forbidden, AccessPolicy::Verdict::OriginRefused, "origin");
    }
    HttpResponse response = answer(request, http::status::no_content, "text/plain", "");
    allowOrigin(response, *origin);
    response.set(http::field::access_control_allow_methods, "GET, OPTIONS");
    response.set(http::field::access_control_allow_headers, "Authorization, Content-Type");
    response.set(http::field::access_control_max_age, "86400");
    if (header(request, "Access-Control-Request-Private-Network") == "true") {
      response.set("Access-Control-Allow-Private-Network", "true");
    }
    if (header(request, "Access-Control-Request-Local-Network") == "true") {
      response.set("Access-Control-Allow-Local-Network", "true");
    }
    return response;
  }
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    HttpResponse response =
        refusal(request, http::status::method_not_allowed, "only GET and OPTIONS are answered");
    response.set(http::field::allow, "GET, HEAD, OPTIONS");
    return response;
  }

  // The demo page holds nothing secret (its token comes in the address's fragment, which no
  // request carries), but it is served only when asked for: a bridge of a till serves calls.
  if (path == "/" || path == "/demo" || path.substr(0, 6) == "/demo/") {
    if (!context.demo) {
      return refusal(request, http::status::not_found,
                     "no demo page: signpad serve --demo serves it");
    }
    // Relative links in the page resolve under "/demo/" only with the final slash, so both short
    // forms are redirected.
    if (path.substr(0, 6) != "/demo/") {
      HttpResponse response = answer(request, http::status::found, "text/plain", "");
      response.set(http::field::location, "/demo/");
      return response;
    }
    // Six is the length of "/demo/": that path alone gives index.html, and "/demo/a.js" gives
    // "a.js".
    const std::string_view name = path.size() == 6 ? "index.html" : path.substr(6);
    const DemoFile* file = demoFile(name);
    if (file == nullptr) return refusal(request, http::status::not_found, "no such file");
    HttpResponse response =
        answer(request, http::status::ok, file->contentType, std::string(file->body));
    response.set("Content-Security-Policy",
                 "default-src 'self'; connect-src 'self' ws://127.0.0.1:* ws://localhost:* "
                 "ws://[::1]:*; img-src 'self' data: blob:; style-src 'self'");
    // The address with its token is not handed on to any other site.
    response.set("Referrer-Policy", "no-referrer");
    return response;
  }

  if (path != "/v1/status" && path != "/metrics") {
    return refusal(request, http::status::not_found,
                   "no such path: /v1 (WebSocket), /v1/status, /metrics, /demo/");
  }
  const AccessPolicy::Verdict verdict = context.policy->check(
      host, origin, presentedToken(header(request, http::field::authorization), ""));
  if (verdict == AccessPolicy::Verdict::OriginRefused) {
    return refuse(http::status::forbidden, verdict, "origin");
  }
  if (verdict != AccessPolicy::Verdict::Allowed) {
    return refuse(http::status::unauthorized, verdict, "token");
  }
  // A scrape of the metrics is not counted: a flood must not hide itself from them.
  if (path == "/v1/status" && context.withinRate && !context.withinRate()) {
    // The rate is asked only after the policy check, so refused callers do not use it up. An empty
    // withinRate means no limit.
    if (context.refused) context.refused("rate");
    return refusal(request, http::status::too_many_requests,
                   "too many requests a second to the bridge");
  }
  // status and metrics are called without a test for empty, so the caller must set both; refused
  // and withinRate may stay empty.
  HttpResponse response =
      path == "/metrics" ? answer(request, http::status::ok,
                                  "text/plain; version=0.0.4; charset=utf-8", context.metrics())
                         : answer(request, http::status::ok, "application/json", context.status());
  // The refusals above carry no CORS headers, so a script of another origin cannot read them.
  if (origin) allowOrigin(response, *origin);
  return response;
}

}  // namespace orveka::bridge
