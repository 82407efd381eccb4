#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace orveka::signpad {

// What signpad serve was asked for on its command line.
struct ServeArguments {
  int port = -1;  // -1: the setting Bridge-Port, else 47810; 0: any free port
  std::vector<std::string> listen;
  std::vector<std::string> origins;
  int padPort = 0;  // 0: the setting Bridge-PadPort, else 1
  bool showToken = false;
  bool demo = false;  // the demo page at /demo/
  bool quiet = false;
  // For the tests of the limits: the idle bound of a WebSocket, the unread replies' bound.
  int idleLimitMs = 0;
  int wellKnownPort = 0;  // 0: 47810
  std::size_t sendQueueBytes = 0;
  bool installAutostart = false;
  bool removeAutostart = false;
};

// The bridge with the library behind it, until SIGINT or SIGTERM; `listening` is told its
// address ("http://127.0.0.1:PORT/") once it listens, and with `demo` the demo page's, its token
// in the fragment (else empty). The exit status.
int serveBridge(
    const ServeArguments& args,
    const std::function<void(const std::string& address, const std::string& demoPage)>& listening);

}  // namespace orveka::signpad
