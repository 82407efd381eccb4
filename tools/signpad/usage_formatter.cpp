/*
 * Puts CLI11's own help parts together with the usage line ahead of the description.
 */
#include "usage_formatter.h"

#include <sstream>

namespace orveka::signpad {

std::string UsageFormatter::make_help(const CLI::App* app, std::string name,
                                      CLI::AppFormatMode mode) const {
  // Sub mode is a subcommand shown inside its parent's help, which takes the expanded block
  // instead.
  if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
  std::stringstream out;
  out << make_usage(app, name) << make_description(app) << make_positionals(app)
      << make_groups(app, mode) << make_subcommands(app, mode) << '\n'
      << make_footer(app);
  return out.str();
}

}  // namespace orveka::signpad
