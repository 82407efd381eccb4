#pragma once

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
  bool quiet = false;
  bool installAutostart = false;
  bool removeAutostart = false;
};

// The bridge with the library behind it, until SIGINT or SIGTERM; `listening` is told its port
// once it listens. The exit status.
int serveBridge(const ServeArguments& args,
                const std::function<void(unsigned short port)>& listening);

}  // namespace orveka::signpad
