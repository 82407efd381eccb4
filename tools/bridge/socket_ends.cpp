/*
 * Copies an asio endpoint's port and address bytes, already in network order, to the front of a
 * zeroed 16-byte array, so that whole endpoints compare equal.
 */
#include "socket_ends.h"

#include <algorithm>

namespace orveka::bridge {

TcpEndpoint tcpEndpointOf(const boost::asio::ip::tcp::endpoint& endpoint) {
  TcpEndpoint out;
  out.port = endpoint.port();
  if (endpoint.address().is_v6()) {
    out.v6 = true;
    const auto bytes = endpoint.address().to_v6().to_bytes();
    std::copy(bytes.begin(), bytes.end(), out.address.begin());
  } else {
    const auto bytes = endpoint.address().to_v4().to_bytes();
    std::copy(bytes.begin(), bytes.end(), out.address.begin());
  }
  return out;
}

}  // namespace orveka::bridge
