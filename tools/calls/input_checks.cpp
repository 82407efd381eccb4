#include "input_checks.h"

namespace orveka::calls {

bool isAmount(const std::string& text) {
  return !text.empty() && text.size() <= 10 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

bool isDocumentDigest(const std::string& text) {
  const bool hex = text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  return hex && (text.size() == 64 || text.size() == 128);
}

bool isTwoCharacters(const std::string& text) {
  return text.size() == 2;
}

}  // namespace orveka::calls
