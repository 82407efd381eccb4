#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orveka::calls {

// The e-money exports, the rows under the table's eb row (call_table.h) as signpad eb and the
// bridge's eb method call them: their arguments in order and how each is called.
struct EbExport {
  const char* name;
  const char* summary;
  std::vector<const char*> arguments;  // the positional words, in order
  const char* amount;                  // which of them is an amount, or nullptr
  bool waits;                          // a card dialog that waits for the customer
  // The answer passes card data through (the card dialogs and the step before a payment):
  // masked unless --show.
  bool cardData;
  bool givesType;  // it fills the type area as well (EbBeforeTransApp)
  // Each argument is read as the fixed field the export takes: `args` holds areas of at least
  // kArgumentArea bytes.
  int (*call)(int port, int speed, const std::vector<std::string>& args, char* answer, char* type);
};

// The longest fixed field an argument fills is 20 bytes; every argument's area is NUL-filled to
// this, so that no export reads past what it was given.
constexpr std::size_t kArgumentArea = 64;

const std::vector<EbExport>& ebExports();
// nullptr when `name` is no e-money export.
const EbExport* ebExportNamed(const std::string& name);
// Which of the export's arguments is its amount (checked as one), or -1.
int amountIndex(const EbExport& chosen);

}  // namespace orveka::calls
