#pragma once

#include <boost/beast/http.hpp>
#include <functional>
#include <string>

#include "access_policy.h"

namespace orveka::bridge {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// What the plain HTTP side answers from: who may ask, and the texts it serves.
struct HttpContext {
  const AccessPolicy* policy = nullptr;
  std::function<std::string()> status;              // JSON
  std::function<std::string()> metrics;             // the Prometheus text
  std::function<void(const std::string&)> refused;  // a refusal's reason, for the metrics
  // Counts a request against the bridge's rate; false: over it (429).
  std::function<bool()> withinRate;
  bool demo = false;  // the demo page is served (signpad serve --demo)
};

// The answer to one HTTP request that is not a WebSocket upgrade: GET /v1/status, /metrics,
// /demo/... (with --demo), the CORS preflights, and the refusals (403 Host or Origin, 401 token,
// 404, 405, 429).
HttpResponse answerHttp(const HttpRequest& request, const HttpContext& context);

// A refusal with its reason as the body (text/plain), for the upgrade's refusals too.
HttpResponse refusal(const HttpRequest& request, boost::beast::http::status status,
                     const std::string& reason);

}  // namespace orveka::bridge
