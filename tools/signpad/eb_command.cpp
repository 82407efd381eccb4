// signpad eb <export>: the e-money exports, with their texts as positional arguments.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "call_options.h"
#include "call_report.h"
#include "eb_exports.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

using Kind = FieldList::Kind;
using Args = std::vector<std::string>;

// One per subcommand; args holds the export's texts in the order of its `arguments` list.
struct EbState {
  CallOptions call;
  Args args;
};

// Calls the chosen export with zeroed buffers and reports only on result 0. The answer is masked
// when the export is marked as giving card data, unless --show is set, and is left out when its
// length is 0.
int runEbExport(const EbExport& chosen, EbState& s) {
  std::vector<char> answer(2048, '\0');
  char type[4] = {};
  const int result = runCall(chosen.waits ? "the card" : "", s.call, [&] {
    return chosen.call(s.call.port, s.call.speed, s.args, answer.data(), type);
  });
  CallReport report(std::string("eb ") + chosen.name, chosen.name, result);
  report.outputs().reveal(s.call.show);
  if (result == 0) {
    // The type buffer is passed to each export but shown for this one only: two characters of the
    // four bytes.
    if (std::string(chosen.name) == "EbBeforeTransApp") report.outputs().addText("type", type, 2);
    const std::size_t length = answerLength(answer);
    if (length != 0) {
      report.outputs().add("answer", reinterpret_cast<unsigned char*>(answer.data()), length,
                           chosen.cardData ? Kind::MaskedBytes : Kind::Hex);
    }
  }
  // Cleared after success and failure alike, as the answer may hold card data.
  std::fill(answer.begin(), answer.end(), '\0');
  return finish(report, s.call.json);
}

}  // namespace

void addEbCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* eb = app.add_subcommand("eb", "an e-money export ('signpad eb --help' lists them)");
  eb->require_subcommand(1);
  for (const EbExport& e : ebExports()) {
    CLI::App* command = eb->add_subcommand(e.name, e.summary);
    auto state = std::make_shared<EbState>();
    // Sized before the loop because each option keeps a reference to its element; growing the
    // vector later could move the strings and leave those references dangling.
    state->args.resize(e.arguments.size());
    for (std::size_t i = 0; i < e.arguments.size(); ++i) {
      CLI::Option* argument = command->add_option(e.arguments[i], state->args[i])->required();
      // Compared as std::string because both sides are C strings and == would compare the
      // pointers.
      if (e.amount != nullptr && std::string(e.arguments[i]) == e.amount) {
        argument->check(amountText());
      }
    }
    addCallOptions(command, &state->call, e.cardData ? unsigned{kWithShow} : 0u);
    // The callback keeps this pointer, so the list from ebExports() has to outlive the registered
    // commands.
    const EbExport* chosen = &e;
    commands.add(command, [command, state, chosen] {
      if (const int status = checkCallOptions(*command, state->call); status != 0) return status;
      return runEbExport(*chosen, *state);
    });
  }
}

}  // namespace orveka::signpad
