// signpad eb <export>: the e-money exports under the table's eb row, with their texts as
// positional arguments.
#include <memory>
#include <string>
#include <vector>

#include "call_options.h"
#include "call_report.h"
#include "call_table.h"
#include "eb_exports.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

struct EbState {
  CallOptions call;
  calls::CallInputs inputs;
};

int runEbExport(const calls::PadCall& row, EbState& s) {
  const calls::EbExport& chosen = *s.inputs.ebExport;
  calls::Areas areas = row.newAreas();
  const int result = runCall(chosen.waits ? row.waitingFor : "", s.call, [&] {
    return row.call(s.call.port, s.call.speed, false, s.inputs, areas);
  });
  CallReport report(std::string("eb ") + chosen.name, chosen.name, result);
  report.outputs().reveal(s.call.show);
  for (const calls::Output& output : calls::outputsOf(row, s.inputs, areas, result)) {
    report.outputs().add(output.name, output.bytes, output.size, output.kind);
  }
  calls::wipe(areas);
  return finish(report, s.call.json);
}

}  // namespace

void addEbCommand(CLI::App& app, CommandSet& commands) {
  const calls::PadCall* row = calls::padCallForMethod("eb");
  CLI::App* eb = app.add_subcommand("eb", row->summary);
  eb->require_subcommand(1);
  for (const calls::EbExport& e : calls::ebExports()) {
    CLI::App* command = eb->add_subcommand(e.name, e.summary);
    auto state = std::make_shared<EbState>();
    state->inputs.ebExport = &e;
    state->inputs.args.resize(e.arguments.size());
    const int amountAt = calls::amountIndex(e);
    for (std::size_t i = 0; i < e.arguments.size(); ++i) {
      CLI::Option* argument =
          command->add_option(e.arguments[i], state->inputs.args[i])->required();
      if (static_cast<int>(i) == amountAt) argument->check(amountText());
    }
    addCallOptions(command, &state->call, e.cardData ? unsigned{kWithShow} : 0u);
    commands.add(command, [command, state, row] {
      if (const int status = checkCallOptions(*command, state->call); status != 0) return status;
      return runEbExport(*row, *state);
    });
  }
}

}  // namespace orveka::signpad
