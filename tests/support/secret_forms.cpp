/*
 * Lists the spellings to search for when a test checks that a key does not show; the hex text
 * needs an even number of digits.
 */
#include "support/secret_forms.h"

#include <cctype>

namespace orveka::test {

std::vector<std::string> keyForms(const std::string& hex) {
  std::string lower;
  std::string spaced;
  std::string spacedLower;
  std::string raw;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const std::string pair = hex.substr(i, 2);
    raw.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
    if (i != 0) spaced += ' ';
    spaced += pair;
  }
  for (const char c : hex) lower.push_back(static_cast<char>(std::tolower(c)));
  for (const char c : spaced) spacedLower.push_back(static_cast<char>(std::tolower(c)));
  std::vector<std::string> forms;
  for (const std::string& form : {hex, lower, spaced, spacedLower, raw}) {
    // An odd length drops the middle character: 16 digits spaced make 23, so the halves are 0 to
    // 10 and 12 to 22, without the space between.
    const std::size_t half = (form.size() + 1) / 2;
    forms.push_back(form);
    forms.push_back(form.substr(0, form.size() / 2));
    forms.push_back(form.substr(half));
  }
  return forms;
}

}  // namespace orveka::test
