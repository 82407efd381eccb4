/*
 * Waits for SIGHUP, rereads the settings on each one and waits again; a cancelled wait ends the
 * chain.
 */
#include "bridge_state.h"

#include <boost/beast/core/error.hpp>
#include <csignal>

namespace orveka::bridge {

namespace beast = boost::beast;

void BridgeServer::State::awaitHangup() {
#if defined(SIGHUP)
  hangups.async_wait([self = shared_from_this()](beast::error_code error, int) {
    if (error) return;
    self->reread();
    self->awaitHangup();
  });
#endif
}

}  // namespace orveka::bridge
