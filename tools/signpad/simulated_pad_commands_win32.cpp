// demo and sim on Windows: the simulated pad needs a pseudo-terminal, which Windows has not;
// the commands are listed, marked as Linux-only, and refuse to run.
#include "command_set.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

void addLinuxOnly(CLI::App& app, CommandSet& commands, const char* name, const char* summary) {
  CLI::App* command = app.add_subcommand(name, std::string("(Linux only) ") + summary);
  command->allow_extras();
  commands.add(command, [command] {
    return usageError(*command,
                      "the simulated pad runs on Linux only; on Windows signpad works the "
                      "pad behind a COM port");
  });
}

}  // namespace

void addDemoCommand(CLI::App& app, CommandSet& commands) {
  addLinuxOnly(app, commands, "demo",
               "capture a signature from a simulated pad, with nothing configured");
}

void addSimCommand(CLI::App& app, CommandSet& commands) {
  addLinuxOnly(app, commands, "sim", "serve a simulated pad on a pseudo-terminal");
}

}  // namespace orveka::signpad
