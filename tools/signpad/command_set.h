#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <string>

namespace orveka::signpad {

// The commands of signpad: each CLI11 subcommand that does something and what it runs once
// its command line has been parsed whole. The run gives the exit status.
class CommandSet {
 public:
  using Run = std::function<int()>;
  void add(const CLI::App* command, Run run) { runs_[command] = std::move(run); }
  const Run* find(const CLI::App* command) const {
    const auto it = runs_.find(command);
    return it == runs_.end() ? nullptr : &it->second;
  }

 private:
  std::map<const CLI::App*, Run> runs_;
};

// The help of `command` with its full name ("signpad eb EbTransApp ...").
std::string usageOf(const CLI::App& command);
// "signpad <command>: <message>" and "see 'signpad <command> --help'" on stderr; exit status 2.
int usageError(const CLI::App& command, const std::string& message);
// "no command "sgin" (did you mean 'sign'?)": a word that is none of `command`'s subcommands,
// with the nearest one when one is near.
std::string unknownCommand(const CLI::App& command, const std::string& word);
// The innermost subcommand given on the command line (the app itself when none).
const CLI::App& selectedCommand(const CLI::App& app);

}  // namespace orveka::signpad
