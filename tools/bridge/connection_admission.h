#pragma once

#include <memory>

#include "bridge_state.h"

namespace orveka::bridge {

// Accepts the listener's next connection, and the one after it, until the listener is closed;
// each admitted (the peer's user checked) or closed at once.
void acceptNext(const std::shared_ptr<BridgeServer::State>& state, tcp::acceptor& acceptor);

}  // namespace orveka::bridge
