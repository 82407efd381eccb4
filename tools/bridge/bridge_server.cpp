#include "bridge_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <csignal>
#include <deque>
#include <map>
#include <set>

#include "bridge_metrics.h"
#include "call_desk.h"
#include "http_routes.h"
#include "log_text.h"
#include "peer_owner.h"
#include "port_registry.h"
#include "request_rate.h"

namespace orveka::bridge {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

namespace {

constexpr std::size_t kHttpSessionsMax = 32;
// Other users' connections waiting for the pointer have places of their own, so that they
// never take the bridge's user's.
constexpr std::size_t kPointerSessionsMax = 8;
constexpr const char* kSubprotocol = "orveka.v1";

// Close codes of the refusals made after the handshake, so that a page's script can read them
// (a browser hides why a handshake failed).
constexpr std::uint16_t kCloseNotAllowed = 4003;
constexpr std::uint16_t kCloseIdle = 4008;
// The pointer to another user's own bridge: the reason is "port=N".
constexpr std::uint16_t kClosePointer = 4010;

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

class WsSession;

// The plain HTTP connections of one kind, as they wait for a request: at most `limit`; when
// every place is taken, the one that has waited longest makes room (silent sockets cannot lock
// the POS out).
struct HttpPlaces {
  explicit HttpPlaces(std::size_t most) : limit(most) {}

  // Whether a new connection may have a place, once the oldest waiting one made room.
  bool makeRoom(BridgeMetrics& metrics) {
    if (taken >= limit && !awaitingRequest.empty()) {
      metrics.refused("connections");
      const auto oldest = awaitingRequest.begin();
      const std::function<void()> close = std::move(oldest->second);
      awaitingRequest.erase(oldest);
      close();
    }
    if (taken < limit) return true;
    metrics.refused("connections");
    return false;
  }

  std::size_t limit;
  std::size_t taken = 0;
  // Oldest first: how to close each.
  std::map<unsigned long long, std::function<void()>> awaitingRequest;
};

class BridgeServer::State : public std::enable_shared_from_this<BridgeServer::State> {
 public:
  State(BridgeOptions o, PadCalls& p)
      : options(std::move(o)),
        pad(p),
        policy(options.origins, options.token, options.port),
        rate(options.requestsPerSecond),
        pointerRate(options.requestsPerSecond),
        desk(std::make_shared<CallDesk>(io, pad, metrics,
                                        [this](const std::string& line) { log(line); })),
        signals(io),
        hangups(io) {}

  // Lines carry outside text (an Origin, a library's error line): shown escaped, never raw.
  void log(const std::string& line) const {
    if (options.log) options.log(escapedForLog(line));
  }
  void warn(const std::string& line) const {
    if (options.warn) {
      options.warn(escapedForLog(line));
    } else {
      log(line);
    }
  }

  // Settings read again: new connections and requests see them; a call under way is kept.
  void reread() {
    if (!options.reread) return;
    std::vector<std::string> origins;
    int padPort = options.defaultPadPort;
    std::string error;
    if (!options.reread(&origins, &padPort, &error)) {
      log("settings not read again: " + error + "; the ones in use stay");
      return;
    }
    if (origins == options.origins && padPort == options.defaultPadPort) return;
    options.origins = std::move(origins);
    options.defaultPadPort = padPort;
    policy = AccessPolicy(options.origins, options.token, boundPort);
    log("settings read again: " + std::to_string(options.origins.size()) +
        " origin(s) allowed, calls on COM" + std::to_string(padPort));
  }
  void awaitHangup();

  // Answers another user's connection with the port of that user's bridge.
  bool givesPointers() const {
    return boundPort == options.wellKnownPort && !options.registrationFolder.empty();
  }

  json status() const {
    json s = options.settingsStatus ? options.settingsStatus() : json::object();
    s["version"] = pad.version();
    s["busy"] = desk->busy();
    s["port"] = options.defaultPadPort;
    s["listenPort"] = boundPort;
    if (desk->busy()) s["function"] = desk->method();
    return s;
  }

  asio::io_context io{1};
  BridgeOptions options;
  PadCalls& pad;
  AccessPolicy policy;
  BridgeMetrics metrics;
  std::vector<tcp::acceptor> acceptors;
  unsigned short boundPort = 0;
  std::set<WsSession*> sessions;
  // WebSocket connections served, counted from the moment the upgrade is taken (before its
  // handshake is written), so that upgrades arriving together cannot pass the limit.
  std::size_t webSocketSlots = 0;
  HttpPlaces httpPlaces{kHttpSessionsMax};
  HttpPlaces pointerPlaces{kPointerSessionsMax};
  RequestRate rate;
  // Other users' connections looked up for a pointer: a rate apart, which they cannot use up
  // for the bridge's own user.
  RequestRate pointerRate;
  // This bridge's port in the registration folder, while it listens.
  std::unique_ptr<PortRegistration> registration;
  // How to close each open connection's socket, for the end of serving: every pending
  // operation then ends, and with it the last reference to its connection.
  std::map<const void*, std::function<void()>> closers;
  unsigned long long nextConnection = 1;
  // The pad's calls: only the network thread uses it.
  std::shared_ptr<CallDesk> desk;
  asio::signal_set signals;
  asio::signal_set hangups;  // SIGHUP: the settings read again
};

void BridgeServer::State::awaitHangup() {
#if defined(SIGHUP)
  hangups.async_wait([self = shared_from_this()](beast::error_code error, int) {
    if (error) return;
    self->reread();
    self->awaitHangup();
  });
#endif
}

// One WebSocket connection at /v1.
class WsSession : public std::enable_shared_from_this<WsSession>, public CallPeer {
 public:
  WsSession(tcp::socket socket, std::shared_ptr<BridgeServer::State> state, std::string origin,
            bool program)
      : ws_(std::move(socket)),
        state_(std::move(state)),
        idle_(state_->io),
        origin_(std::move(origin)),
        program_(program),
        id_(state_->nextConnection++) {
    RpcContext context;
    context.defaultPort = state_->options.defaultPadPort;
    context.padPort = [s = state_.get()] { return s->options.defaultPadPort; };
    BridgeServer::State* s = state_.get();
    context.status = [s] { return s->status(); };
    // A page cancels its own origin's calls; whoever has the token, any call.
    context.mayCancel = [s, this] { return program_ || s->desk->mayCancel(origin_); };
    handler_.emplace(state_->pad, std::move(context));
  }

  ~WsSession() override {
    releaseSlot();
    state_->closers.erase(this);
  }
  WsSession(const WsSession&) = delete;
  WsSession& operator=(const WsSession&) = delete;

  const std::string& origin() const override { return origin_; }
  unsigned long long connection() const override { return id_; }

  // `refuse`: the close that ends the connection after the handshake; none: it is served, and
  // holds one of the bridge's WebSocket places until it ends.
  void start(HttpRequest request, std::optional<websocket::close_reason> refuse) {
    refuse_ = std::move(refuse);
    if (!refuse_) {
      ++state_->webSocketSlots;
      holdsSlot_ = true;
    }
    request_ = std::move(request);
    state_->closers[this] = [this] {
      beast::error_code ignored;
      beast::get_lowest_layer(ws_).socket().close(ignored);
    };
    ws_.set_option(
        websocket::stream_base::timeout{std::chrono::seconds(30), std::chrono::seconds(60), true});
    ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
      response.set(http::field::server, "signpad-bridge");
      response.set(http::field::sec_websocket_protocol, kSubprotocol);
    }));
    ws_.read_message_max(state_->options.maxMessageBytes);
    ws_.async_accept(
        request_, [self = shared_from_this()](beast::error_code error) { self->accepted(error); });
  }

  void send(std::string text) override {
    if (!open_) return;
    // A client that does not read its replies would make the bridge hold them without end.
    if (outboxBytes_ + text.size() > state_->options.sendQueueBytes) {
      state_->metrics.refused("send-queue");
      state_->log("connection " + std::to_string(id_) + ": over " +
                  std::to_string(state_->options.sendQueueBytes) +
                  " bytes of replies unread: closed");
      beast::error_code ignored;
      beast::get_lowest_layer(ws_).socket().close(ignored);
      leave();
      return;
    }
    outboxBytes_ += text.size();
    outbox_.push_back(std::move(text));
    if (outbox_.size() == 1) writeNext();
  }

  void close(const websocket::close_reason& reason) {
    if (!open_) return;
    ws_.async_close(reason, [self = shared_from_this()](beast::error_code) { self->leave(); });
  }

 private:
  void accepted(beast::error_code error) {
    if (error) return;
    if (refuse_) {
      ws_.async_close(*refuse_, [self = shared_from_this()](beast::error_code) {});
      return;
    }
    open_ = true;
    state_->sessions.insert(this);
    state_->metrics.connectionOpened();
    state_->log("connection " + std::to_string(id_) + " opened (" +
                (origin_.empty() ? std::string("a local program") : origin_) +
                (program_ && !origin_.empty() ? ", with the token" : "") + ")");
    awaitIdle();
    read();
  }

  // Closed once it has sent no request for the idle limit, unless its call is under way (a
  // customer may take long): a connection that only pings holds no place for ever.
  void awaitIdle() {
    idle_.expires_after(state_->options.idleLimit);
    idle_.async_wait([self = shared_from_this()](beast::error_code error) {
      if (error || !self->open_) return;
      if (self->state_->desk->attached(self.get())) {
        self->awaitIdle();
        return;
      }
      self->state_->metrics.refused("idle");
      const auto seconds =
          std::chrono::duration_cast<std::chrono::seconds>(self->state_->options.idleLimit).count();
      self->state_->log("connection " + std::to_string(self->id_) + ": no request for " +
                        std::to_string(seconds) + " s: closed");
      self->close(websocket::close_reason(static_cast<websocket::close_code>(kCloseIdle),
                                          "idle: no request for " + std::to_string(seconds) +
                                              " s (call status now and then to stay)"));
    });
  }

  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
      self->received(error);
    });
  }

  void received(beast::error_code error) {
    if (error) {
      if (error == websocket::error::message_too_big) {
        state_->metrics.refused("oversize");
        state_->log("connection " + std::to_string(id_) + ": a message over " +
                    std::to_string(state_->options.maxMessageBytes) + " bytes: closed");
      }
      leave();
      return;
    }
    if (!ws_.got_text()) {
      state_->metrics.refused("binary");
      close({websocket::close_code::unknown_data, "binary frames are not taken: JSON-RPC text"});
      return;
    }
    const std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    awaitIdle();
    take(text);
    if (open_) read();
  }

  void take(const std::string& text) {
    if (!state_->rate.take(RequestRate::Clock::now())) {
      state_->metrics.refused("rate");
      send(RpcHandler::errorReply(RpcHandler::idOf(text), kTooManyRequests,
                                  "too many requests: at most " +
                                      std::to_string(state_->options.requestsPerSecond) +
                                      " a second to the bridge"));
      return;
    }
    RpcStep step = handler_->take(text);
    if (step.reply) send(*step.reply);
    if (step.call || step.query) state_->desk->take(shared_from_this(), std::move(step));
  }

  void writeNext() {
    ws_.text(true);
    writing_ = true;
    ws_.async_write(asio::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      self->writing_ = false;
                      if (error || !self->open_) {
                        self->leave();
                        self->outbox_.clear();
                        return;
                      }
                      self->outboxBytes_ -= self->outbox_.front().size();
                      self->outbox_.pop_front();
                      if (!self->outbox_.empty()) self->writeNext();
                    });
  }

  void releaseSlot() {
    if (!holdsSlot_) return;
    holdsSlot_ = false;
    --state_->webSocketSlots;
  }

  void leave() {
    if (!open_) return;
    open_ = false;
    // A write under way still reads its message: the queue goes when it ends.
    if (!writing_) outbox_.clear();
    idle_.cancel();
    releaseSlot();
    state_->sessions.erase(this);
    state_->metrics.connectionClosed();
    state_->log("connection " + std::to_string(id_) + " closed");
    state_->desk->peerGone(this);
  }

  websocket::stream<beast::tcp_stream> ws_;
  std::shared_ptr<BridgeServer::State> state_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  std::size_t outboxBytes_ = 0;
  bool writing_ = false;
  asio::steady_timer idle_;
  std::string origin_;
  bool program_;  // presented the token
  unsigned long long id_;
  bool open_ = false;
  bool holdsSlot_ = false;
  std::optional<websocket::close_reason> refuse_;
  HttpRequest request_;  // the upgrade, kept until the handshake is answered
  std::optional<RpcHandler> handler_;
};

namespace {

// Another user's connection that is answered with the port of that user's own bridge.
struct Pointer {
  std::uint16_t port = 0;
  std::string who;  // "uid 1001", for the log
};

// One plain HTTP connection, until it asks for the WebSocket; or another user's, which gets
// the pointer and nothing else.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, std::shared_ptr<BridgeServer::State> state,
              std::optional<Pointer> pointer)
      : stream_(std::move(socket)),
        state_(std::move(state)),
        places_(pointer ? state_->pointerPlaces : state_->httpPlaces),
        pointer_(std::move(pointer)),
        id_(state_->nextConnection++) {
    ++places_.taken;
    state_->closers[this] = [this] {
      beast::error_code ignored;
      stream_.socket().close(ignored);
    };
    context_.policy = &state_->policy;
    BridgeServer::State* s = state_.get();
    context_.status = [s] { return s->status().dump(); };
    context_.metrics = [s] { return s->metrics.text(BridgeMetrics::Clock::now()); };
    context_.refused = [s](const std::string& reason) { s->metrics.refused(reason); };
    context_.withinRate = [s] { return s->rate.take(RequestRate::Clock::now()); };
    context_.demo = state_->options.demo;
  }
  ~HttpSession() {
    uncount();
    state_->closers.erase(this);
    places_.awaitingRequest.erase(id_);
  }
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  void start() { read(); }

 private:
  // Leaves the count of HTTP connections: when it ends, or at once when it is closed to make
  // room (its last handler runs later).
  void uncount() {
    if (!counted_) return;
    counted_ = false;
    --places_.taken;
  }

  void read() {
    parser_.emplace();
    parser_->body_limit(state_->options.maxMessageBytes);
    parser_->header_limit(16 * 1024);
    // The whole request within the limit: a client on the loopback sends its header at once.
    stream_.expires_after(state_->options.headerLimit);
    places_.awaitingRequest[id_] = [this] {
      uncount();
      beast::error_code ignored;
      stream_.socket().close(ignored);
    };
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       self->received(error);
                     });
  }

  void received(beast::error_code error) {
    places_.awaitingRequest.erase(id_);
    if (error) {
      if (error == http::error::body_limit || error == http::error::header_limit) {
        state_->metrics.refused("oversize");
      }
      stream_.socket().shutdown(tcp::socket::shutdown_both, error);
      return;
    }
    HttpRequest request = parser_->release();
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

  void upgrade(HttpRequest request) {
    const auto field = [&](http::field name) -> std::optional<std::string_view> {
      const auto it = request.find(name);
      if (it == request.end()) return std::nullopt;
      return viewOf(it->value());
    };
    const std::string_view target = viewOf(request.target());
    const std::string_view protocols = field(http::field::sec_websocket_protocol).value_or("");
    const std::optional<std::string_view> token =
        presentedToken(field(http::field::authorization), protocols);
    const AccessPolicy::Verdict verdict = state_->policy.check(
        field(http::field::host).value_or(""), field(http::field::origin), token);
    const auto refuse = [&](http::status status, const std::string& reason, const char* what) {
      state_->metrics.refused(what);
      state_->log("refused a connection: " + reason);
      HttpResponse response = refusal(request, status, reason);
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
    std::optional<websocket::close_reason> closing;
    if (verdict == AccessPolicy::Verdict::OriginRefused ||
        verdict == AccessPolicy::Verdict::OwnPageNoToken) {
      const bool own = verdict == AccessPolicy::Verdict::OwnPageNoToken;
      state_->metrics.refused(own ? "token" : "origin");
      state_->log(
          "refused " + origin +
          (own ? ": the bridge's own origin without the token" : ": not in Bridge-Origins"));
      closing = websocket::close_reason(static_cast<websocket::close_code>(kCloseNotAllowed),
                                        AccessPolicy::reason(verdict));
    } else if (state_->webSocketSlots >= state_->options.maxConnections) {
      state_->metrics.refused("connections");
      state_->log("refused a connection: " + std::to_string(state_->options.maxConnections) +
                  " are open");
      closing = websocket::close_reason(websocket::close_code::try_again_later,
                                        "too many connections: the bridge takes " +
                                            std::to_string(state_->options.maxConnections));
    }
    stream_.expires_never();
    auto session =
        std::make_shared<WsSession>(stream_.release_socket(), state_, origin, token.has_value());
    session->start(std::move(request), std::move(closing));
  }

  // The pointer: GET /v1/status is redirected to the same path of the user's bridge (no body,
  // no CORS headers: a page's script learns nothing from it, a program reads Location); the
  // WebSocket at /v1 is taken and closed at once with the port (a page's script reads close
  // codes); anything else is closed. Nothing of this bridge or its pad goes out.
  void point(HttpRequest request) {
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
      if (upgrade && path == "/v1" &&
          offersSubprotocol(field(http::field::sec_websocket_protocol))) {
        kind = "websocket";
      } else if (!upgrade && request.method() == http::verb::get && path == "/v1/status") {
        kind = "status";
      }
    }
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
    if (std::string_view(kind) == "websocket") {
      stream_.expires_never();
      auto session = std::make_shared<WsSession>(stream_.release_socket(), state_, "", false);
      session->start(std::move(request),
                     websocket::close_reason(static_cast<websocket::close_code>(kClosePointer),
                                             "port=" + port));
      return;
    }
    HttpResponse response(http::status::temporary_redirect, request.version());
    response.set(http::field::server, "signpad-bridge");
    response.set(http::field::location, "http://127.0.0.1:" + port + "/v1/status");
    response.set(http::field::cache_control, "no-store");
    response.keep_alive(false);
    response.prepare_payload();
    respond(std::move(response));
  }

  void respond(HttpResponse response) {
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

  beast::tcp_stream stream_;
  std::shared_ptr<BridgeServer::State> state_;
  HttpPlaces& places_;
  std::optional<Pointer> pointer_;
  unsigned long long id_;
  bool counted_ = true;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpContext context_;
};

// A connection whose peer is a program of the bridge's own user is served. Another user's is
// closed before a byte is read, unless the bridge gives pointers and that user's own bridge is
// registered: then it gets the pointer alone. One whose owner nobody can name is closed, where
// the system names owners at all (Wine names none: there the token and origin rules alone hold).
void admit(const std::shared_ptr<BridgeServer::State>& state, tcp::socket socket) {
  BridgeServer::State& s = *state;
  const PeerCheck check = peerOwner(socket);
  const bool ownUser = check.owner == PeerOwner::SameUser ||
                       (check.owner == PeerOwner::Unknown && !systemNamesPeerOwners());
  std::optional<Pointer> pointer;
  std::string why;
  if (check.owner == PeerOwner::OtherUser && s.givesPointers()) {
    // Counted before the folder is read: that is the pointer's cost.
    if (!s.pointerRate.take(RequestRate::Clock::now())) {
      s.metrics.refused("rate");
      why = "over " + std::to_string(s.options.requestsPerSecond) + " pointers a second";
    } else if (const std::optional<std::uint16_t> port =
                   pointerPortFor(s.options.registrationFolder, check, &why)) {
      pointer = Pointer{*port, check.who};
    }
  }
  beast::error_code ignored;
  if (!ownUser && !pointer) {
    s.metrics.refused(check.owner == PeerOwner::OtherUser ? "user" : "unknown-user");
    s.log(std::string("refused a connection of ") +
          (check.owner == PeerOwner::OtherUser ? "another user" : "an unknown user") + " (" +
          check.who + ")" + (why.empty() ? "" : "; no pointer: " + why));
    socket.close(ignored);
    return;
  }
  if (!(pointer ? s.pointerPlaces : s.httpPlaces).makeRoom(s.metrics)) {
    socket.close(ignored);
    return;
  }
  socket.set_option(tcp::no_delay(true), ignored);
  std::make_shared<HttpSession>(std::move(socket), state, std::move(pointer))->start();
}

void acceptNext(const std::shared_ptr<BridgeServer::State>& state, tcp::acceptor& acceptor) {
  acceptor.async_accept([state, &acceptor](beast::error_code error, tcp::socket socket) {
    if (error == asio::error::operation_aborted) return;
    if (!error) admit(state, std::move(socket));
    acceptNext(state, acceptor);
  });
}

}  // namespace

BridgeServer::BridgeServer(BridgeOptions options, PadCalls& pad)
    : state_(std::make_shared<State>(std::move(options), pad)) {}

BridgeServer::~BridgeServer() {
  state_->desk->stop(3);
}

namespace {

// Before the address is printed, so that the bridge can be found from the well-known port as
// soon as it can be reached on its own. `picked`: why the port was picked rather than the one
// asked for (empty when it was not).
void registerBoundPort(BridgeServer::State& s, const std::string& picked) {
  if (s.boundPort == s.options.wellKnownPort) return;
  if (s.options.registrationFolder.empty() && picked.empty()) return;
  const std::string port = std::to_string(s.boundPort);
  std::string note = "no registration folder";
  if (!s.options.registrationFolder.empty()) {
    s.registration = registerPort(s.options.registrationFolder, s.boundPort, &note);
  }
  if (s.registration) {
    s.log((picked.empty() ? "port " + port + " registered in "
                          : picked + ": serving on " + port + ", registered in ") +
          s.registration->path() + " (another user's bridge on port " +
          std::to_string(s.options.wellKnownPort) + " points this user's pages here)");
  } else if (picked.empty()) {
    s.log("port " + port + " not registered (" + note +
          "): serving on; pages of this user must be given the port");
  } else {
    // Nothing points this user's pages here: the one way in is the address printed.
    s.warn(picked + ": serving on " + port + ", not registered (" + note + "), so port " +
           std::to_string(s.options.wellKnownPort) +
           " cannot point this user's pages here: they reach this bridge only at the address "
           "printed on stdout, port " +
           port + " (or give it a port of its own: signpad config set Bridge-Port N)");
  }
}

// The machine has no such address family, or no such address (IPv6 turned off): the one failure
// that may be passed over. An address in use, or refused, is not: a listener of another user on
// 127.0.0.1 would get the page's calls.
bool missingFamily(const beast::error_code& failed) {
  return failed == asio::error::address_family_not_supported ||
         failed == boost::system::errc::address_not_available;
}

enum class Bound { Yes, InUse, Failed, NotLoopback };

// One try at `port` on every address (0: the first address picks it, the others take the
// same); the listening sockets in s.acceptors and their port in s.boundPort when it succeeds,
// no socket otherwise.
Bound bindEvery(BridgeServer::State& s, unsigned short port, std::string* problem,
                std::string* skipped) {
  s.acceptors.clear();
  for (std::string address : s.options.addresses) {
    if (!loopbackListenAddress(address)) {
      *problem =
          address + " is not a loopback address: the bridge listens on 127.0.0.1 and ::1 only";
      s.acceptors.clear();
      return Bound::NotLoopback;
    }
    if (address == "[::1]") address = "::1";
    beast::error_code failed;
    const tcp::endpoint endpoint(asio::ip::make_address(address, failed), port);
    tcp::acceptor acceptor(s.io);
    if (!failed) acceptor.open(endpoint.protocol(), failed);
    if (!failed && endpoint.address().is_v6()) {
      acceptor.set_option(asio::ip::v6_only(true), failed);
    }
    if (!failed) acceptor.set_option(tcp::acceptor::reuse_address(true), failed);
    if (!failed) acceptor.bind(endpoint, failed);
    if (!failed) acceptor.listen(asio::socket_base::max_listen_connections, failed);
    if (failed && missingFamily(failed) && s.options.addresses.size() > 1) {
      *skipped += (skipped->empty() ? "" : "; ") + address + ": " + failed.message();
      continue;
    }
    if (failed) {
      const bool inUse = failed == asio::error::address_in_use;
      *problem = address + " port " + std::to_string(port) + ": " + failed.message() +
                 (inUse ? " (another program, perhaps of another user, listens there: the "
                          "bridge serves on every loopback address or not at all)"
                        : "");
      s.acceptors.clear();
      return inUse ? Bound::InUse : Bound::Failed;
    }
    port = acceptor.local_endpoint().port();
    s.acceptors.push_back(std::move(acceptor));
  }
  if (s.acceptors.empty()) {
    *problem = "no loopback address: " + *skipped;
    return Bound::Failed;
  }
  s.boundPort = port;
  return Bound::Yes;
}

// `port` on every address; with 0, a port free on every address: the first address picks it
// and the next may hold it already, so another try, a few times.
Bound bindPort(BridgeServer::State& s, unsigned short port, std::string* problem) {
  const int tries = port == 0 ? 8 : 1;
  Bound bound = Bound::Failed;
  for (int attempt = 0; attempt < tries; ++attempt) {
    std::string skipped;
    bound = bindEvery(s, port, problem, &skipped);
    if (bound == Bound::Yes && !skipped.empty()) s.log("not listening on " + skipped);
    if (bound != Bound::InUse) break;
  }
  return bound;
}

}  // namespace

bool BridgeServer::listen(std::string* error) {
  State& s = *state_;
  std::string problem;
  Bound bound = bindPort(s, s.options.port, &problem);
  std::string picked;
  if (bound == Bound::InUse && s.options.pickWhenOthersHold && s.options.port != 0) {
    // Looked up with none of this bridge's sockets open (a failed try closes them), so that the
    // table shows only the others' listeners.
    if (const std::optional<std::string> who = otherUsersHoldingPort(s.options.port)) {
      picked =
          "port " + std::to_string(s.options.port) + " is another user's bridge (" + *who + ")";
      bound = bindPort(s, 0, &problem);
      if (bound != Bound::Yes) problem = picked + ", and no port of its own: " + problem;
    }
  }
  if (bound == Bound::NotLoopback) {
    *error = problem;
    return false;
  }
  if (bound != Bound::Yes) {
    *error = "cannot listen: " + problem;
    return false;
  }
  s.policy = AccessPolicy(s.options.origins, s.options.token, s.boundPort);
  registerBoundPort(s, picked);
  return true;
}

unsigned short BridgeServer::port() const {
  return state_->boundPort;
}

std::string BridgeServer::host() const {
  const State& s = *state_;
  if (s.acceptors.empty()) return "127.0.0.1";
  beast::error_code ignored;
  const auto address = s.acceptors.front().local_endpoint(ignored).address();
  return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

void BridgeServer::run() {
  State& s = *state_;
  if (!systemNamesPeerOwners()) {
    s.log(
        "the system does not say whose a loopback connection is: the token and origin rules "
        "alone hold");
  }
  for (tcp::acceptor& acceptor : s.acceptors) acceptNext(state_, acceptor);
  s.signals.add(SIGINT);
  s.signals.add(SIGTERM);
  s.signals.async_wait([this](beast::error_code error, int) {
    if (!error) stop();
  });
#if defined(SIGHUP)
  s.hangups.add(SIGHUP);
  s.awaitHangup();
#endif
  s.io.run();
  // Stopped: every socket closed, and the operations that then end run out, so that nothing
  // holds the connections or this state any longer.
  for (tcp::acceptor& acceptor : s.acceptors) {
    beast::error_code ignored;
    acceptor.close(ignored);
  }
  s.registration.reset();
  const auto closers = s.closers;
  for (const auto& [session, close] : closers) close();
  s.desk->closeTimers();
  s.signals.cancel();
  s.hangups.cancel();
  s.io.restart();
  s.io.run_for(std::chrono::seconds(2));
}

void BridgeServer::reload() {
  asio::post(state_->io, [state = state_] { state->reread(); });
}

void BridgeServer::stop() {
  asio::post(state_->io, [state = state_] {
    state->log("stopping");
    state->io.stop();
  });
}

}  // namespace orveka::bridge
