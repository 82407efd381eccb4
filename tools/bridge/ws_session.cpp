/*
 * Carries one WebSocket connection from its handshake to its end. After acceptance a read loop
 * passes each text message to the handler, whose replies go out through a queue, one write at a
 * time, while calls and queries go to the shared desk. Each pending operation on the socket or
 * timer holds a shared pointer to the session, which keeps it alive until the callback has run.
 * The session counts as open from acceptance until leave, which takes it out of the shared state
 * once.
 */
#include "ws_session.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/field.hpp>
#include <chrono>

namespace orveka::bridge {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

// The parameter state is moved from, so idle_ and id_ are built from the member state_, which must
// be declared before them in the class.
WsSession::WsSession(tcp::socket socket, std::shared_ptr<BridgeServer::State> state,
                     std::string origin, bool program)
    : ws_(std::move(socket)),
      state_(std::move(state)),
      idle_(state_->io),
      origin_(std::move(origin)),
      program_(program),
      id_(state_->nextConnection++) {
  RpcContext context;
  context.defaultPort = state_->options.defaultPadPort;
  // Reads the option at each call, so a later change is seen, while defaultPort above is a copy.
  // The plain pointer is enough because state_ keeps the state alive as long as the session.
  context.padPort = [s = state_.get()] { return s->options.defaultPadPort; };
  BridgeServer::State* s = state_.get();
  context.status = [s] { return s->status(); };
  // A page cancels its own origin's calls; whoever has the token, any call.
  context.mayCancel = [s, this] { return program_ || s->desk->mayCancel(origin_); };
  handler_.emplace(state_->pad, std::move(context));
}

// A session whose handshake failed never gets through leave, so its slot is given back here. The
// closer holds a plain pointer to the session and must not outlive it.
WsSession::~WsSession() {
  releaseSlot();
  state_->closers.erase(this);
}

void WsSession::start(HttpRequest request, std::optional<websocket::close_reason> refuse) {
  refuse_ = std::move(refuse);
  if (!refuse_) {
    // The slot is taken before the handshake, so connections still shaking hands count too; a
    // refused one takes none.
    ++state_->webSocketSlots;
    holdsSlot_ = true;
  }
  request_ = std::move(request);
  // Drops the socket without a closing handshake; operations still pending on it then end with an
  // error.
  state_->closers[this] = [this] {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  };
  // Thirty seconds for a handshake and sixty of silence; the last value turns on pings, so a quiet
  // but living client stays until awaitIdle's own limit.
  ws_.set_option(
      websocket::stream_base::timeout{std::chrono::seconds(30), std::chrono::seconds(60), true});
  ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
    response.set(http::field::server, "signpad-bridge");
    response.set(http::field::sec_websocket_protocol, kSubprotocol);
  }));
  ws_.read_message_max(state_->options.maxMessageBytes);
  ws_.async_accept(request_,
                   [self = shared_from_this()](beast::error_code error) { self->accepted(error); });
}

void WsSession::send(std::string text) {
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
  // A size of one means that no write is under way. The stream allows one at a time, so later
  // messages wait for writeNext's callback.
  if (outbox_.size() == 1) writeNext();
}

void WsSession::close(const websocket::close_reason& reason) {
  if (!open_) return;
  ws_.async_close(reason, [self = shared_from_this()](beast::error_code) { self->leave(); });
}

void WsSession::accepted(beast::error_code error) {
  if (error) return;
  if (refuse_) {
    // The connection is accepted first so that the client can be told the reason in a close frame.
    // The empty callback only keeps the session alive until then.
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
void WsSession::awaitIdle() {
  // Setting a new expiry cancels the wait under way, whose callback gets an error and returns:
  // each text message thus starts the limit afresh.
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

void WsSession::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
    self->received(error);
  });
}

void WsSession::received(beast::error_code error) {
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
  // The text is copied out first; without this the next message would be appended to the old one.
  buffer_.consume(buffer_.size());
  awaitIdle();
  take(text);
  // take may have ended the session, for instance when its reply overran the send queue.
  if (open_) read();
}

void WsSession::take(const std::string& text) {
  // The rate lives in the shared state, so all connections draw on it together. A message over it
  // is not taken by the handler; only its id is sought, for the refusal.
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

void WsSession::writeNext() {
  ws_.text(true);
  writing_ = true;
  // The buffer only refers to the front message, which must therefore stay in the queue until the
  // callback.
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

void WsSession::releaseSlot() {
  if (!holdsSlot_) return;
  holdsSlot_ = false;
  --state_->webSocketSlots;
}

void WsSession::leave() {
  if (!open_) return;
  // Cleared before the rest, so that a send or a second leave set off by the steps below finds the
  // session closed and does nothing.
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

}  // namespace orveka::bridge
