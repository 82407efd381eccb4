#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orveka::signpad {

// The e-money exports as signpad eb and the bridge call them: their arguments in order and how
// each is called.
struct EbExport {
  const char* name;
  const char* summary;
  std::vector<const char*> arguments;  // the positional words, in order
  const char* amount;                  // which of them is an amount, or nullptr
  bool waits;                          // a card dialog that waits for the customer
  // The answer passes card data through (the card dialogs and the step before a payment):
  // masked unless --show.
  bool cardData;
  int (*call)(int port, int speed, const std::vector<std::string>& args, char* answer, char* type);
};

const std::vector<EbExport>& ebExports();
// nullptr when `name` is no e-money export.
const EbExport* ebExportNamed(const std::string& name);
// The answer runs to its last non-zero byte; the rest of the area was cleared before the call.
std::size_t answerLength(const std::vector<char>& answer);

}  // namespace orveka::signpad
