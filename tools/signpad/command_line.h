#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orveka::signpad {

// Options of one subcommand: "--name value" pairs, "--flag" switches and positional words.
// Which names take a value is declared up front, so a typo is an error rather than a silent
// positional argument.
class CommandLine {
 public:
  CommandLine(std::vector<std::string> valueOptions, std::vector<std::string> flags)
      : valueOptions_(std::move(valueOptions)), flags_(std::move(flags)) {}

  // False with error() set for an unknown option or a missing value.
  bool parse(int argc, char** argv);
  const std::string& error() const { return error_; }

  std::optional<std::string> value(const std::string& name) const;
  std::string valueOr(const std::string& name, const std::string& fallback) const;
  // A whole decimal number; false (and error() set) when the option holds something else.
  bool number(const std::string& name, long fallback, long* out);
  bool flag(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::vector<std::string> valueOptions_;
  std::vector<std::string> flags_;
  std::map<std::string, std::string> values_;
  std::vector<std::string> setFlags_;
  std::vector<std::string> positional_;
  std::string error_;
};

}  // namespace orveka::signpad
