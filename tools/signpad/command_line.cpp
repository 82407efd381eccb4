/*
 * Sorts a command line into values, flags and positional words by the names declared at
 * construction, then answers lookups from what was stored. parse() comes first; it stops at the
 * first error and keeps what it had stored by then.
 */
#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace orveka::signpad {

bool CommandLine::parse(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "--" and single-dash words such as "-5" count as positional.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      positional_.push_back(arg);
      continue;
    }
    const std::string name = arg.substr(2);
    if (std::find(flags_.begin(), flags_.end(), name) != flags_.end()) {
      setFlags_.push_back(name);
    } else if (std::find(valueOptions_.begin(), valueOptions_.end(), name) != valueOptions_.end()) {
      if (i + 1 >= argc) {
        error_ = "option " + arg + " needs a value";
        return false;
      }
      // The next word is taken as it is, even one starting with "--"; a repeated option keeps its
      // last value.
      values_[name] = argv[++i];
    } else {
      error_ = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

std::optional<std::string> CommandLine::value(const std::string& name) const {
  const auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string CommandLine::valueOr(const std::string& name, const std::string& fallback) const {
  return value(name).value_or(fallback);
}

bool CommandLine::number(const std::string& name, long fallback, long* out) {
  const auto text = value(name);
  if (!text) {
    *out = fallback;
    return true;
  }
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text->c_str(), &end, 10);
  // strtol reads "" as 0 without an error, so emptiness is tested apart; "12x" stops at the x, and
  // overflow shows only in errno.
  if (text->empty() || *end != '\0' || errno != 0) {
    error_ = "--" + name + " takes a whole number, not \"" + *text + "\"";
    return false;
  }
  *out = parsed;
  return true;
}

bool CommandLine::flag(const std::string& name) const {
  return std::find(setFlags_.begin(), setFlags_.end(), name) != setFlags_.end();
}

}  // namespace orveka::signpad
