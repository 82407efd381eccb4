// signpad serve in a signpad built without the bridge's server (-DORVEKA_BUILD_BRIDGE_SERVER=OFF,
// as the README's demo builds it): the command, and signpad demo --browser, are there and say how
// to get it.
#include <cstdio>

#include "exit_status.h"
#include "serve_bridge.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

constexpr const char* kNoServer =
    "signpad: this signpad was built without the browser bridge's server; build it with "
    "-DORVEKA_BUILD_BRIDGE_SERVER=ON (the default) for signpad serve\n";

}  // namespace

int serveBridge(const ServeArguments& /*args*/,
                const std::function<void(const std::string& address,
                                         const std::string& demoPage)>& /*listening*/) {
  std::fputs(kNoServer, stderr);
  return kExitFailed;
}

void addServeCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* command = app.add_subcommand(
      "serve", "the browser bridge (not in this build: -DORVEKA_BUILD_BRIDGE_SERVER=OFF)");
  command->allow_extras();
  commands.add(command, [] {
    std::fputs(kNoServer, stderr);
    return static_cast<int>(kExitFailed);
  });
}

}  // namespace orveka::signpad
