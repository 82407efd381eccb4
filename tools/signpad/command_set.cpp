#include "command_set.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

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
  // One line that says what was wrong, and where the whole help is: a user who typed one word
  // wrong should not have to find it above 25 lines of help.
  const std::string name = fullName(command);
  std::fprintf(stderr, "%s: %s\nsee '%s --help'\n", name.c_str(), message.c_str(), name.c_str());
  return kExitUsage;
}

std::string nearestCommand(const CLI::App& command, const std::string& word) {
  // Edit distance (insert, delete, replace, swap two neighbours): "sgin" is one from "sign".
  const auto distance = [](const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
      for (std::size_t j = 1; j <= b.size(); ++j) {
        const std::size_t cost = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                                         std::tolower(static_cast<unsigned char>(b[j - 1]))
                                     ? 0
                                     : 1;
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
      }
    }
    return d[a.size()][b.size()];
  };
  std::string best;
  std::size_t bestDistance = 3;  // further than 2 is no longer "near"
  for (const CLI::App* sub : command.get_subcommands({})) {
    const std::size_t d = distance(word, sub->get_name());
    if (d < bestDistance && d < sub->get_name().size()) {
      best = sub->get_name();
      bestDistance = d;
    }
  }
  return best;
}

std::string unknownCommand(const CLI::App& command, const std::string& word) {
  const std::string near = nearestCommand(command, word);
  return "no command \"" + word + "\"" + (near.empty() ? "" : " (did you mean '" + near + "'?)");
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
