#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace orveka::signpad {

// CLI11's help with the usage line first, as "usage: signpad ...", and the description after.
class UsageFormatter : public CLI::Formatter {
 public:
  UsageFormatter() { label("Usage", "usage"); }
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;
};

}  // namespace orveka::signpad
