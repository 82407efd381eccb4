/*
 * Turns script text into rules and customer actions for a PadSimulator, in two passes. The first
 * cuts the text into lines and words and hands each line to the parser for its first word, which
 * returns a closure holding the result and leaves the simulator alone. The second runs the
 * closures in script order, and only when the last line has parsed. A parser reports a mistake as
 * false with a message, to which the line number is added.
 */
#include "sim/pad_script.h"

#include <cctype>
#include <charconv>
#include <functional>
#include <string_view>
#include <vector>

#include "sim/pad_simulator.h"

namespace orveka::sim {
namespace {

bool parseHexByte(const std::string& word, std::uint8_t* out) {
  // Exactly two hex digits: "A", "0xA0" and "100" are refused. Checking them first also means that
  // stoi below cannot throw.
  if (word.size() != 2 || !std::isxdigit(static_cast<unsigned char>(word[0])) ||
      !std::isxdigit(static_cast<unsigned char>(word[1]))) {
    return false;
  }
  *out = static_cast<std::uint8_t>(std::stoi(word, nullptr, 16));
  return true;
}

// A whole word in decimal, with an optional sign, that fits an int. No exceptions: most words
// tried here are not numbers at all.
bool parseInt(const std::string& word, int* out) {
  const char* first = word.data();
  const char* last = word.data() + word.size();
  if (first != last && *first == '+') ++first;  // '-' is from_chars' own; '+' is not
  // With the '+' skipped, from_chars would take "+-5" as -5, so that is refused here, as are an
  // empty word and a lone "+".
  if (first == last || (*first == '-' && word[0] == '+')) return false;
  int value = 0;
  const auto [end, failure] = std::from_chars(first, last, value);
  // The end check refuses a number with a tail, such as "5ms"; a value too large for an int sets
  // failure.
  if (failure != std::errc() || end != last) return false;
  *out = value;
  return true;
}

// White space as a stream splits words at it (the classic locale's).
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void splitWords(std::string_view line, std::vector<std::string>* words) {
  words->clear();
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isBlank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !isBlank(line[at])) ++at;
    // Blanks at the end of the line leave start equal to at, and no empty word is added.
    if (at > start) words->emplace_back(line.substr(start, at - start));
  }
}

using Apply = std::function<void(PadSimulator&)>;

// One "on" line.
bool parseRule(const std::vector<std::string>& words, Apply* apply, std::string* error) {
  std::uint8_t code = 0;
  if (words.size() < 2 || !parseHexByte(words[1], &code)) {
    *error = "expected a request code in hex after \"on\"";
    return false;
  }
  PadRule rule;
  // Words may come in any order. A later reply word replaces an earlier one, while faults add up.
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& w = words[i];
    int number = 0;
    // Looks one word ahead. Only the words that take a number use it, and they then step i past
    // it.
    const bool numberFollows = i + 1 < words.size() && parseInt(words[i + 1], &number);
    if (w == "silent") {
      rule.reply = PadRule::Reply::Silent;
    } else if (w == "ack") {
      rule.reply = PadRule::Reply::Ack;
    } else if (w == "esc") {
      rule.reply = PadRule::Reply::Esc;
    } else if (w == "eot") {
      rule.reply = PadRule::Reply::Eot;
    } else if (w == "nak") {
      rule.reply = PadRule::Reply::Nak;
      // A count below 1 would read as "every request from now on".
      if (numberFollows && number < 1) {
        *error = "\"nak\" takes a count of 1 or more, not " + words[i + 1];
        return false;
      }
      if (numberFollows) {
        rule.times = number;
        ++i;
      }
    } else if (w == "payload") {
      rule.reply = PadRule::Reply::Payload;
      std::uint8_t byte = 0;
      // Takes words for as long as they are two hex digits, so "payload A0 31 after 50" gives two
      // bytes and stops at "after".
      while (i + 1 < words.size() && parseHexByte(words[i + 1], &byte)) {
        rule.payload.push_back(byte);
        ++i;
      }
      if (rule.payload.empty()) {
        *error = "\"payload\" needs hex bytes";
        return false;
      }
    } else if (w == "bad-check") {
      rule.faults.badCheck = true;
    } else if (w == "truncated") {
      rule.faults.truncated = true;
    } else if (w == "noise") {
      rule.faults.noiseBeforeStx = true;
    } else if (w == "oversize") {
      rule.faults.oversize = true;
    } else if (w == "lying-length") {
      // Without a number the length field claims one byte too few; a number given may have either
      // sign.
      rule.faults.lengthDelta = -1;
      if (numberFollows) {
        rule.faults.lengthDelta = number;
        ++i;
      }
    } else if (w == "drop-line") {
      rule.faults.dropLine = true;
    } else if (w == "after" && numberFollows && number >= 0) {
      rule.delayMs = number;
      ++i;
    } else if (w == "times" && numberFollows && number > 0) {
      // A count of 0 is refused as an unexpected word, because 0 in the rule means every request,
      // which the script spells "always".
      rule.times = number;
      ++i;
    } else if (w == "always") {
      rule.times = 0;
    } else {
      *error = "unexpected \"" + w + "\"";
      return false;
    }
  }
  *apply = [code, rule](PadSimulator& sim) { sim.addRule(code, rule); };
  return true;
}

// One "customer" line.
bool parseCustomer(const std::vector<std::string>& words, Apply* apply, std::string* error) {
  if (words.size() < 2) {
    *error = "expected an action after \"customer\"";
    return false;
  }
  CustomerAction action;
  const std::string& what = words[1];
  std::size_t next = 2;
  // Takes the next word and moves next past it, so the option loop at the end starts behind the
  // argument.
  const auto takeArgument = [&](std::string* out) {
    if (next >= words.size()) return false;
    *out = words[next++];
    return true;
  };
  std::string argument;
  if (what == "types" || what == "card" || what == "account" || what == "pin") {
    if (!takeArgument(&argument)) {
      *error = "\"" + what + "\" needs a text";
      return false;
    }
    // All four words make the same kind of action. The request that is waiting when it is used
    // decides which answer the data goes into.
    action.kind = CustomerAction::Kind::Enter;
    action.data.assign(argument.begin(), argument.end());
    if (what == "pin") action.data.resize(16, 'F');
  } else if (what == "sign") {
    if (!takeArgument(&argument)) {
      *error = "\"sign\" needs a signature name or file";
      return false;
    }
    action.kind = CustomerAction::Kind::Sign;
    // A built-in name wins over a file of the same name.
    action.signature = Signature::builtIn(argument);
    if (!action.signature) {
      std::string why;
      // The file is read while parsing, so one that cannot be loaded fails the script before
      // anything is applied.
      action.signature = Signature::load(argument, &why);
      if (!action.signature) {
        *error = why;
        return false;
      }
    }
  } else if (what == "esc") {
    action.kind = CustomerAction::Kind::PressEsc;
  } else if (what == "gives-up") {
    action.kind = CustomerAction::Kind::GiveUp;
  } else {
    *error = "unknown customer action \"" + what + "\"";
    return false;
  }
  for (; next < words.size(); ++next) {
    int number = 0;
    // An "after" without a number of 0 or more falls through to the error below.
    if (words[next] == "after" && next + 1 < words.size() && parseInt(words[next + 1], &number) &&
        number >= 0) {
      action.delayMs = number;
      ++next;
    } else if (words[next] == "always") {
      action.repeat = true;
    } else {
      *error = "unexpected \"" + words[next] + "\"";
      return false;
    }
  }
  *apply = [action](PadSimulator& sim) { sim.addCustomerAction(action); };
  return true;
}

}  // namespace

bool applyPadScript(const std::string& script, PadSimulator& sim, std::string* error) {
  std::vector<Apply> steps;
  std::vector<std::string> words;
  const std::string_view text(script);
  int lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t newline = text.find('\n', start);
    std::string_view line = text.substr(
        start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    // The last line needs no newline, and a newline at the very end does not start another line.
    start = newline == std::string_view::npos ? text.size() : newline + 1;
    // Blank and comment lines count too, so the number in an error matches the script as an editor
    // shows it.
    ++lineNumber;
    // A '#' starts a comment even inside a word, so a text argument cannot contain one.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    splitWords(line, &words);
    if (words.empty()) continue;
    Apply apply;
    std::string why;
    // The comma expression sets the message and yields false for an unknown first word.
    const bool ok = words[0] == "on"         ? parseRule(words, &apply, &why)
                    : words[0] == "customer" ? parseCustomer(words, &apply, &why)
                                             : (why = "expected \"on\" or \"customer\"", false);
    if (!ok) {
      *error = "line " + std::to_string(lineNumber) + ": " + why;
      return false;
    }
    steps.push_back(std::move(apply));
  }
  for (const Apply& step : steps) step(sim);
  return true;
}

}  // namespace orveka::sim
