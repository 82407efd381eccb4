// signpad serve in a signpad built without the bridge's server (-DORVEKA_BUILD_BRIDGE_SERVER=OFF,
// as the README's demo builds it): the command is there and says how to get it.
#include <cstdio>

#include "exit_status.h"
#include "subcommands.h"

namespace orveka::signpad {

void addServeCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* command = app.add_subcommand(
      "serve", "the browser bridge (not in this build: -DORVEKA_BUILD_BRIDGE_SERVER=OFF)");
  command->allow_extras();
  commands.add(command, [] {
    std::fputs(
        "signpad: this signpad was built without the browser bridge's server; build it with "
        "-DORVEKA_BUILD_BRIDGE_SERVER=ON (the default) for signpad serve\n",
        stderr);
    return static_cast<int>(kExitFailed);
  });
}

}  // namespace orveka::signpad
