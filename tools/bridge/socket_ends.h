#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "tcp_table.h"

namespace orveka::bridge {

// One end of a connection as the system's socket tables name it.
TcpEndpoint tcpEndpointOf(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace orveka::bridge
