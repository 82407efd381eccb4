/*
 * Runs the bridge's network loop and takes it down in order. run() accepts on the sockets listen()
 * opened and blocks until stop() or a signal ends the loop, then closes what is still open. stop()
 * and reload() only post work to that loop.
 */
#include "bridge_server.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>
#include <chrono>
#include <csignal>

#include "bridge_state.h"
#include "connection_admission.h"
#include "peer_owner.h"

namespace orveka::bridge {

namespace beast = boost::beast;

BridgeServer::BridgeServer(BridgeOptions options, PadCalls& pad)
    : state_(std::make_shared<State>(std::move(options), pad)) {}

BridgeServer::~BridgeServer() {
  state_->desk->stop(3);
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
  // A copy, so that a close that alters s.closers leaves this loop's iterator valid.
  const auto closers = s.closers;
  for (const auto& [session, close] : closers) close();
  s.desk->closeTimers();
  s.signals.cancel();
  s.hangups.cancel();
  // A stopped io_context runs nothing until restarted; the two seconds bound the wait for the last
  // operations.
  s.io.restart();
  s.io.run_for(std::chrono::seconds(2));
}

void BridgeServer::reload() {
  // The posted work holds the state itself, which so stays alive until the work has run.
  asio::post(state_->io, [state = state_] { state->reread(); });
}

void BridgeServer::stop() {
  asio::post(state_->io, [state = state_] {
    state->log("stopping");
    state->io.stop();
  });
}

}  // namespace orveka::bridge
