#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bridge_state.h"
#include "http_routes.h"

namespace orveka::bridge {

// Another user's connection that is answered with the port of that user's own bridge.
struct Pointer {
  std::uint16_t port = 0;
  std::string who;  // "uid 1001", for the log
};

// One plain HTTP connection, until it asks for the WebSocket; or another user's, which gets
// the pointer and nothing else.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // Admitted at accept (connection_admission.cpp): a place taken in the pointer's places when
  // `pointer` is given, in the HTTP places otherwise.
  HttpSession(tcp::socket socket, std::shared_ptr<BridgeServer::State> state,
              std::optional<Pointer> pointer);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  void start() { read(); }

 private:
  void uncount();
  void read();
  void received(boost::beast::error_code error);
  void upgrade(HttpRequest request);
  void point(HttpRequest request);
  void respond(HttpResponse response);

  boost::beast::tcp_stream stream_;
  std::shared_ptr<BridgeServer::State> state_;
  HttpPlaces& places_;
  std::optional<Pointer> pointer_;
  unsigned long long id_;
  bool counted_ = true;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  HttpContext context_;
};

}  // namespace orveka::bridge
