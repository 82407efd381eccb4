#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "bridge_state.h"
#include "call_desk.h"
#include "http_routes.h"
#include "rpc_handler.h"

namespace orveka::bridge {

constexpr const char* kSubprotocol = "orveka.v1";

// Close codes of the refusals made after the handshake, so that a page's script can read them
// (a browser hides why a handshake failed).
constexpr std::uint16_t kCloseNotAllowed = 4003;
constexpr std::uint16_t kCloseIdle = 4008;
// The pointer to another user's own bridge: the reason is "port=N".
constexpr std::uint16_t kClosePointer = 4010;

// One WebSocket connection at /v1.
class WsSession : public std::enable_shared_from_this<WsSession>, public CallPeer {
 public:
  // The upgrade's socket, handed over by the HTTP session that checked it (HttpSession::upgrade,
  // or HttpSession::point for another user's); the origin empty for a local program;
  // `program`: it presented the token.
  WsSession(tcp::socket socket, std::shared_ptr<BridgeServer::State> state, std::string origin,
            bool program);
  ~WsSession() override;
  WsSession(const WsSession&) = delete;
  WsSession& operator=(const WsSession&) = delete;

  const std::string& origin() const override { return origin_; }
  unsigned long long connection() const override { return id_; }

  // `refuse`: the close that ends the connection after the handshake; none: it is served, and
  // holds one of the bridge's WebSocket places until it ends.
  void start(HttpRequest request, std::optional<boost::beast::websocket::close_reason> refuse);

  void send(std::string text) override;
  void close(const boost::beast::websocket::close_reason& reason);

 private:
  void accepted(boost::beast::error_code error);
  void awaitIdle();
  void read();
  void received(boost::beast::error_code error);
  void take(const std::string& text);
  void writeNext();
  void releaseSlot();
  void leave();

  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  std::shared_ptr<BridgeServer::State> state_;
  boost::beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  std::size_t outboxBytes_ = 0;
  bool writing_ = false;
  asio::steady_timer idle_;
  std::string origin_;
  bool program_;  // presented the token
  unsigned long long id_;
  bool open_ = false;
  bool holdsSlot_ = false;
  std::optional<boost::beast::websocket::close_reason> refuse_;
  HttpRequest request_;  // the upgrade, kept until the handshake is answered
  std::optional<RpcHandler> handler_;
};

}  // namespace orveka::bridge
