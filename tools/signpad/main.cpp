#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "command_set.h"
#include "exit_status.h"
#include "subcommands.h"
#include "tool_os.h"
#include "tool_version.h"
#include "usage_formatter.h"

namespace orveka::signpad {
namespace {

// signpad help [COMMAND ...]: the help of the command named, as --help gives it.
void addHelpCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* help = app.add_subcommand("help", "describe signpad or one of its commands");
  // Shared ownership keeps the words alive after this function returns: CLI11 fills them during
  // parsing and the action reads them later.
  auto words = std::make_shared<std::vector<std::string>>();
  help->add_option("COMMAND", *words, "a command (and subcommand) to describe");
  commands.add(help, [&app, help, words] {
    // Goes down one level for each word, so two words lead to a subcommand of a command; with no
    // words the help is that of signpad itself.
    const CLI::App* target = &app;
    for (const std::string& word : *words) {
      const auto found =
          target->get_subcommands([&word](const CLI::App* sub) { return sub->get_name() == word; });
      if (found.empty()) return usageError(*help, unknownCommand(*target, word));
      target = found.front();
    }
    std::fputs(usageOf(*target).c_str(), stdout);
    return static_cast<int>(kExitOk);
  });
}

int run(int argc, char** argv) {
  CLI::App app(
      "Calls the pad library's exports from the shell, shows and sets its settings, "
      "lists the serial ports, serves a simulated pad and bridges web pages to the pad.",
      "signpad");
  app.formatter(std::make_shared<UsageFormatter>());
  app.set_version_flag("--version", "signpad " + toolVersion(), "print the version and exit");
  app.require_subcommand(1);
  app.footer(std::string("'signpad help COMMAND' or 'signpad COMMAND --help' describes a "
                         "command.\n\n") +
             kExitStatusHelp);
  CommandSet commands;
  addDemoCommand(app, commands);
  addConfigCommand(app, commands);
  addPortsCommand(app, commands);
  addCallCommands(app, commands);
  addEbCommand(app, commands);
  addDecodeCommand(app, commands);
  addEvidenceCommand(app, commands);
  addPdfCommand(app, commands);
  addSimCommand(app, commands);
  addServeCommand(app, commands);
  addHelpCommand(app, commands);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(usageOf(selectedCommand(app)).c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    const CLI::App& command = selectedCommand(app);
    // A word that is no subcommand is left over, and CLI11 reports the missing subcommand.
    const std::vector<std::string> rest = command.remaining();
    if (command.get_require_subcommand_min() > 0 && command.get_subcommands().empty() &&
        !rest.empty() && rest.front().rfind('-', 0) != 0) {
      return usageError(command, unknownCommand(command, rest.front()));
    }
    return usageError(command, error.what());
  }
  const CommandSet::Run* chosen = commands.find(&selectedCommand(app));
  if (chosen == nullptr) return usageError(selectedCommand(app), "which command?");
  return (*chosen)();
}

}  // namespace
}  // namespace orveka::signpad

int main(int argc, char** argv) {
  // Nothing the commands use is meant to throw; should something still, the user gets a line
  // saying what, not an abort.
  try {
    orveka::signpad::prepareConsoleOutput();
    return orveka::signpad::run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "signpad: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "signpad: unexpected failure\n");
  }
  // Reached only after an exception; a normal run has already returned its own status.
  return orveka::signpad::kExitFailed;
}
