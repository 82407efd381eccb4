/*
 * Runs one accepted connection as a chain of asynchronous steps: read() waits for a request,
 * received() picks its path, and respond() writes the answer and reads again if the connection is
 * kept. An upgrade moves the socket into a WsSession, and another user's connection goes to
 * point() instead. Each pending handler holds a shared_ptr to the session, so it must be owned by
 * one before start(), and it ends when no handler is left. The shared state holds callbacks with a
 * raw pointer to the session, which the destructor removes.
 */
#include "http_session.h"

#include <algorithm>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <string>
#include <string_view>

#include "access_policy.h"
#include "ws_session.h"

namespace orveka::bridge {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

// Splits the list at commas, trims spaces and wants an exact match. For "a, b" the items are "a"
// and "b"; after the last one `at` is size + 1, which ends the loop.
bool offersSubprotocol(std::string_view offered) {
  std::size_t at = 0;
  while (at <= offered.size()) {
    const std::size_t end = std::min(offered.find(',', at), offered.size());
    std::string_view item = offered.substr(at, end - at);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == kSubprotocol) return true;
    at = end + 1;
  }
  return false;
}

std::string_view viewOf(beast::string_view text) {
  return {text.data(), text.size()};
}

}  // namespace

// The pointer parameter is tested for places_ before it is moved into pointer_; this relies on the
// order in which the members are declared.
HttpSession::HttpSession(tcp::socket socket, std::shared_ptr<BridgeServer::State> state,
                         std::optional<Pointer> pointer)
    : stream_(std::move(socket)),
      state_(std::move(state)),
      places_(pointer ? state_->pointerPlaces : state_->httpPlaces),
      pointer_(std::move(pointer)),
      id_(state_->nextConnection++) {
  ++places_.taken;
  // Closing the socket makes the pending read or write finish with an error, and its handler then
  // lets go of the session.
  state_->closers[this] = [this] {
    beast::error_code ignored;
    stream_.socket().close(ignored);
  };
  context_.policy = &state_->policy;
  // A raw pointer is enough: context_ lives in this session, whose state_ keeps the state alive.
  BridgeServer::State* s = state_.get();
  context_.status = [s] { return s->status().dump(); };
  context_.metrics = [s] { return s->metrics.text(BridgeMetrics::Clock::now()); };
  context_.refused = [s](const std::string& reason) { s->metrics.refused(reason); };
  context_.withinRate = [s] { return s->rate.take(RequestRate::Clock::now()); };
  context_.demo = state_->options.demo;
}

HttpSession::~HttpSession() {
  uncount();
  state_->closers.erase(this);
  places_.awaitingRequest.erase(id_);
}

// Leaves the count of HTTP connections: when it ends, or at once when it is closed to make
// room (its last handler runs later).
void HttpSession::uncount() {
  // The place is given back once. If closing to make room lowers taken from 3 to 2, the destructor
  // later finds counted_ false and leaves it at 2.
  if (!counted_) return;
  counted_ = false;
  --places_.taken;
}

void HttpSession::read() {
  // A Beast parser serves a single message, so each request gets a new one. buffer_ is kept, since
  // it may already hold the start of the next request.
  parser_.emplace();
  parser_->body_limit(state_->options.maxMessageBytes);
  parser_->header_limit(16 * 1024);
  // The whole request within the limit: a client on the loopback sends its header at once.
  stream_.expires_after(state_->options.headerLimit);
  // While it waits for a request, the connection can be closed to make room. The place is free at
  // once, though the read's handler has yet to run.
  places_.awaitingRequest[id_] = [this] {
    uncount();
    beast::error_code ignored;
    stream_.socket().close(ignored);
  };
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->received(error); });
}

void HttpSession::received(beast::error_code error) {
  // From here the connection is no longer idle and cannot be closed to make room, until read()
  // enters it again.
  places_.awaitingRequest.erase(id_);
  if (error) {
    // Only an oversize request counts as refused; a client that leaves or runs out of time does
    // not. No answer is written in either case.
    if (error == http::error::body_limit || error == http::error::header_limit) {
      state_->metrics.refused("oversize");
    }
    stream_.socket().shutdown(tcp::socket::shutdown_both, error);
    return;
  }
  HttpRequest request = parser_->release();
  // This comes before any routing, so another user's request never reaches answerHttp() or
  // upgrade().
  if (pointer_) {
    point(std::move(request));
    return;
  }
  if (websocket::is_upgrade(request)) {
    upgrade(std::move(request));
    return;
  }
  respond(answerHttp(request, context_));
}

void HttpSession::upgrade(HttpRequest request) {
  // The views point into request, so they must not be used once it is moved into the WsSession.
  const auto field = [&](http::field name) -> std::optional<std::string_view> {
    const auto it = request.find(name);
    if (it == request.end()) return std::nullopt;
    return viewOf(it->value());
  };
  const std::string_view target = viewOf(request.target());
  const std::string_view protocols = field(http::field::sec_websocket_protocol).value_or("");
  // A page's script cannot set Authorization on a WebSocket, so the subprotocol list is passed as
  // well.
  const std::optional<std::string_view> token =
      presentedToken(field(http::field::authorization), protocols);
  const AccessPolicy::Verdict verdict = state_->policy.check(field(http::field::host).value_or(""),
                                                             field(http::field::origin), token);
  const auto refuse = [&](http::status status, const std::string& reason, const char* what) {
    state_->metrics.refused(what);
    state_->log("refused a connection: " + reason);
    HttpResponse response = refusal(request, status, reason);
    // respond() shuts the connection down after this answer instead of reading another request.
    response.keep_alive(false);
    respond(std::move(response));
  };
  if (verdict == AccessPolicy::Verdict::BadHost) {
    return refuse(http::status::forbidden, AccessPolicy::reason(verdict), "host");
  }
  if (target.substr(0, target.find('?')) != "/v1") {
    return refuse(http::status::not_found, "the WebSocket is at /v1", "path");
  }
  if (verdict == AccessPolicy::Verdict::NoToken || verdict == AccessPolicy::Verdict::WrongToken) {
    return refuse(http::status::unauthorized, AccessPolicy::reason(verdict), "token");
  }
  if (!offersSubprotocol(protocols)) {
    return refuse(http::status::bad_request, "offer the WebSocket subprotocol orveka.v1",
                  "subprotocol");
  }
  const std::string origin(field(http::field::origin).value_or(""));
  // A script cannot see the HTTP status of a failed handshake but can read a close code, so these
  // refusals go to the WsSession as a close reason. Left empty, the connection is admitted.
  std::optional<websocket::close_reason> closing;
  if (verdict == AccessPolicy::Verdict::OriginRefused ||
      verdict == AccessPolicy::Verdict::OwnPageNoToken) {
    const bool own = verdict == AccessPolicy::Verdict::OwnPageNoToken;
    state_->metrics.refused(own ? "token" : "origin");
    state_->log("refused " + origin +
                (own ? ": the bridge's own origin without the token" : ": not in Bridge-Origins"));
    closing = websocket::close_reason(static_cast<websocket::close_code>(kCloseNotAllowed),
                                      AccessPolicy::reason(verdict));
  } else if (state_->webSocketSlots >= state_->options.maxConnections) {
    // With maxConnections 4 and four slots taken, the fifth connection ends here.
    state_->metrics.refused("connections");
    state_->log("refused a connection: " + std::to_string(state_->options.maxConnections) +
                " are open");
    closing = websocket::close_reason(
        websocket::close_code::try_again_later,
        "too many connections: the bridge takes " + std::to_string(state_->options.maxConnections));
  }
  // The deadline set in read() is for the request and must not carry over to the WebSocket.
  stream_.expires_never();
  // The socket leaves this session, and no new handler is started, so the session ends and gives
  // back its HTTP place.
  auto session =
      std::make_shared<WsSession>(stream_.release_socket(), state_, origin, token.has_value());
  session->start(std::move(request), std::move(closing));
}

// The pointer: GET /v1/status is redirected to the same path of the user's bridge (no body,
// no CORS headers: a page's script learns nothing from it, a program reads Location); the
// WebSocket at /v1 is taken and closed at once with the port (a page's script reads close
// codes); anything else is closed. Nothing of this bridge or its pad goes out.
void HttpSession::point(HttpRequest request) {
  const std::string port = std::to_string(pointer_->port);
  const std::string_view target = viewOf(request.target());
  const std::string_view path = target.substr(0, target.find('?'));
  const auto field = [&](http::field name) {
    const auto it = request.find(name);
    return it == request.end() ? std::string_view() : viewOf(it->value());
  };
  const bool upgrade = websocket::is_upgrade(request);
  const char* kind = nullptr;
  if (loopbackHost(field(http::field::host))) {
    if (upgrade && path == "/v1" && offersSubprotocol(field(http::field::sec_websocket_protocol))) {
      kind = "websocket";
    } else if (!upgrade && request.method() == http::verb::get && path == "/v1/status") {
      kind = "status";
    }
  }
  // No HTTP answer is written, only the shutdown, so the other user's program gets no text from
  // this bridge.
  if (kind == nullptr) {
    state_->metrics.refused("user");
    state_->log("refused a connection of another user (" + pointer_->who +
                "): no pointer for this request");
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return;
  }
  state_->metrics.pointerGiven(kind);
  state_->log("pointed a connection of another user (" + pointer_->who +
              ") to its own bridge on port " + port);
  // The string_view makes this compare the characters; two const char* would compare addresses.
  if (std::string_view(kind) == "websocket") {
    stream_.expires_never();
    auto session = std::make_shared<WsSession>(stream_.release_socket(), state_, "", false);
    session->start(
        std::move(request),
        websocket::close_reason(static_cast<websocket::close_code>(kClosePointer), "port=" + port));
    return;
  }
  // A 307 keeps the request's method.
  HttpResponse response(http::status::temporary_redirect, request.version());
  response.set(http::field::server, "signpad-bridge");
  response.set(http::field::location, "http://127.0.0.1:" + port + "/v1/status");
  response.set(http::field::cache_control, "no-store");
  response.keep_alive(false);
  response.prepare_payload();
  respond(std::move(response));
}

void HttpSession::respond(HttpResponse response) {
  if (response.keep_alive()) {
    // The next request on a kept connection has the same limit as the first: said, so that a
    // client drops an idle connection before the bridge closes it under its next request.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(state_->options.headerLimit).count();
    // Whole seconds, rounded down but at least 1: a limit of 2500 ms gives 2, and 500 ms gives 1
    // instead of 0.
    response.set(http::field::keep_alive, "timeout=" + std::to_string(seconds > 1 ? seconds : 1));
  }
  // The message must live until the write completes, so the handler shares ownership of it. The
  // deadline set in read() still covers this write.
  auto kept = std::make_shared<HttpResponse>(std::move(response));
  http::async_write(stream_, *kept,
                    [self = shared_from_this(), kept](beast::error_code error, std::size_t) {
                      if (error || !kept->keep_alive()) {
                        self->stream_.socket().shutdown(tcp::socket::shutdown_both, error);
                        return;
                      }
                      self->read();
                    });
}

}  // namespace orveka::bridge
