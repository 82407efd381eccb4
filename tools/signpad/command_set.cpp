#include "command_set.h"

#include <cstdio>

#include "exit_status.h"

namespace orveka::signpad {
namespace {

std::string fullName(const CLI::App& command) {
  const CLI::App* parent = command.get_parent();
  return parent == nullptr ? command.get_name() : fullName(*parent) + " " + command.get_name();
}

}  // namespace

std::string usageOf(const CLI::App& command) {
  // Through the formatter: App::help() would describe the subcommand chosen on the command
  // line instead ("signpad help keypad" chose help).
  return command.get_formatter()->make_help(&command, fullName(command),
                                            CLI::AppFormatMode::Normal);
}

int usageError(const CLI::App& command, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n\n%s", fullName(command).c_str(), message.c_str(),
               usageOf(command).c_str());
  return kExitUsage;
}

const CLI::App& selectedCommand(const CLI::App& app) {
  const CLI::App* command = &app;
  for (;;) {
    const auto chosen = command->get_subcommands();
    if (chosen.empty()) return *command;
    command = chosen.front();
  }
}

}  // namespace orveka::signpad
