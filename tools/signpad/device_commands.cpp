// signpad sign | test | keypad | pin | password | rf | qr | cashic: a row of the table of calls
// each (call_table.h); the eb row is signpad eb (eb_command.cpp).
#include <memory>
#include <string>
#include <vector>

#include "call_options.h"
#include "call_report.h"
#include "call_table.h"
#include "exit_status.h"
#include "input_checks.h"
#include "signature_files.h"
#include "signature_picture.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

using calls::Input;
using calls::PadCall;

// What a call command's options fill in.
struct CallState {
  CallOptions call;
  calls::CallInputs inputs;
  SignatureFiles files;  // the signature as data, for sign and test
};

CLI::Validator twoCharacters() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return calls::isTwoCharacters(text) ? "" : "takes 2 characters, not \"" + text + "\"";
      },
      "TEXT");
}

// The option of one input of the row, where signpad has one.
void addInputOption(CLI::App* c, const calls::InputUse& use, calls::CallInputs& in) {
  if (use.help == nullptr) return;
  switch (use.input) {
    case Input::Amount:
      c->add_option("--amount", in.amount, use.help)->required()->check(amountText());
      break;
    case Input::BmpFile:
      in.bmpFile = "sign.bmp";
      c->add_option("--out", in.bmpFile, use.help)->type_name("FILE");
      break;
    case Input::Model:
      c->add_option("--model", in.model, use.help)->required()->check(padModelName());
      break;
    case Input::Text:
      c->add_option("--text", in.text, use.help)->required();
      break;
    case Input::Picture:
      c->add_option("--file", in.pictureFile, use.help)->required()->type_name("PICTURE");
      break;
    case Input::Prefix:
      c->add_option("--prefix", in.prefix, use.help)->type_name("XX")->check(twoCharacters());
      break;
    case Input::Accounts:
      c->add_option("--accounts", in.accounts, use.help)
          ->required()
          ->delimiter(',')
          ->expected(static_cast<int>(calls::kAccountsFewest),
                     static_cast<int>(calls::kAccountsMost))
          ->type_name("A1,A2,...");
      break;
    case Input::Tail:
      c->add_option("--tail", in.tail, use.help)->type_name("XX")->check(twoCharacters());
      break;
    case Input::DocumentDigest:
    case Input::EbExport:
      break;
  }
}

const char* exportNameOf(const PadCall& row, bool suffixA) {
  return suffixA && row.exportNameA != nullptr ? row.exportNameA : row.exportName;
}

int callRow(const PadCall& row, CallState& s, calls::Areas& areas) {
  return runCall(row.waitingFor, s.call, [&] {
    return row.call(s.call.port, s.call.speed, s.call.suffixA, s.inputs, areas);
  });
}

void addOutputs(CallReport& report, const std::vector<calls::Output>& outputs) {
  for (const calls::Output& output : outputs) {
    report.outputs().add(output.name, output.bytes, output.size, output.kind);
  }
}

// A signature: its outputs, its files and the picture, once captured.
int runSignature(const PadCall& row, CallState& s) {
  if (std::string error; !bindDocument(s.files, &error)) {
    CallReport report = CallReport::ofCommand(row.command, "");
    report.fail(kExitFailed, error);
    return finish(report, s.call.json);
  }
  calls::Areas areas = row.newAreas();
  const int result = callRow(row, s, areas);
  CallReport report(row.command, exportNameOf(row, s.call.suffixA), result);
  if (result > 0) {
    addOutputs(report, calls::outputsOf(row, s.inputs, areas, result));
    writeSignatureFiles(report, s.files);
    addSignaturePicture(report, row.ownBmpFile != nullptr ? row.ownBmpFile : s.inputs.bmpFile);
  }
  return finish(report, s.call.json);
}

// The calls that answer into areas: each area reported after a success, then wiped (a PIN, a
// password or card data stays nowhere).
int runAnswerCall(const PadCall& row, CallState& s) {
  calls::Areas areas = row.newAreas();
  const int result = callRow(row, s, areas);
  CallReport report(row.command, exportNameOf(row, s.call.suffixA), result);
  report.outputs().reveal(s.call.show);
  addOutputs(report, calls::outputsOf(row, s.inputs, areas, result));
  calls::wipe(areas);
  return finish(report, s.call.json);
}

}  // namespace

void addCallCommands(CLI::App& app, CommandSet& commands) {
  for (const PadCall& row : calls::padCalls()) {
    if (row.takes(Input::EbExport)) continue;
    CLI::App* command = app.add_subcommand(row.command, row.summary);
    auto state = std::make_shared<CallState>();
    addCallOptions(command, &state->call,
                   (row.exportNameA != nullptr ? unsigned{kWithSuffixA} : 0u) |
                       (row.masksOutputs() ? unsigned{kWithShow} : 0u));
    for (const calls::InputUse& use : row.inputs) addInputOption(command, use, state->inputs);
    if (row.signature) addSignatureFileOptions(command, &state->files);
    const PadCall* chosen = &row;
    commands.add(command, [command, state, chosen] {
      if (const int status = checkCallOptions(*command, state->call); status != 0) return status;
      return chosen->signature ? runSignature(*chosen, *state) : runAnswerCall(*chosen, *state);
    });
  }
}

}  // namespace orveka::signpad
