// signpad eb <export>: the e-money exports, with their texts as positional arguments.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "call_options.h"
#include "call_report.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

using Kind = FieldList::Kind;
using Args = std::vector<std::string>;

struct EbExport {
  const char* name;
  const char* summary;
  std::vector<const char*> arguments;  // the positional words, in order
  const char* amount;                  // which of them is an amount, or nullptr
  bool waits;                          // a card dialog that waits for the customer
  // The answer passes card data through (the card dialogs and the step before a payment):
  // masked unless --show.
  bool cardData;
  int (*call)(int port, int speed, const Args& args, char* answer, char* type);
};

const std::vector<EbExport>& ebExports() {
  static const std::vector<EbExport> list = {
      {"EbTermInstal",
       "terminal installation data from the pad",
       {"SELECTOR"},
       nullptr,
       false,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbTermInstal(p, s, a[0].c_str(), out);
       }},
      {"ResEbTermInstal",
       "the installation reply to the pad",
       {"TEXT"},
       nullptr,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return ResEbTermInstal(p, s, a[0].c_str());
       }},
      {"EbIssuerInfoBody",
       "issuer information from the pad",
       {"SELECTOR"},
       nullptr,
       false,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbIssuerInfoBody(p, s, a[0].c_str(), out);
       }},
      {"ResEbIssuerInfoBody",
       "the issuer information reply to the pad",
       {"TEXT"},
       nullptr,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return ResEbIssuerInfoBody(p, s, a[0].c_str());
       }},
      {"EbIssuerLimit",
       "issuer limit data from the pad",
       {"FIELD"},
       nullptr,
       false,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbIssuerLimit(p, s, a[0].c_str(), out);
       }},
      {"ResEbIssuerLimit",
       "the issuer limit reply to the pad",
       {"TEXT"},
       nullptr,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return ResEbIssuerLimit(p, s, a[0].c_str());
       }},
      {"EbIssuerCharg",
       "issuer charge data from the pad",
       {"FIELD"},
       nullptr,
       false,
       false,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbIssuerCharg(p, s, a[0].c_str(), out);
       }},
      {"ResEbIssuerCharg",
       "the issuer charge reply to the pad",
       {"TEXT"},
       nullptr,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return ResEbIssuerCharg(p, s, a[0].c_str());
       }},
      {"EbTransCan2",
       "a cancellation request with a display line",
       {"TEXT", "LINE"},
       nullptr,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return EbTransCan2(p, s, a[0].c_str(), a[1].c_str());
       }},
      {"ResEbTransCon",
       "the transaction reply to the pad",
       {"TYPE", "TEXT"},
       nullptr,
       false,
       false,
       [](int p, int s, const Args& a, char*, char*) {
         return ResEbTransCon(p, s, a[0].c_str(), a[1].c_str());
       }},
      {"EbBeforeTransApp",
       "the step before a payment: its type and data",
       {},
       nullptr,
       false,
       true,
       [](int p, int s, const Args&, char* out, char* type) {
         return EbBeforeTransApp(p, s, type, out);
       }},
      {"EbTransApp",
       "a payment with the card",
       {"F3", "F20", "F1", "AMOUNT", "F10", "F14"},
       "AMOUNT",
       true,
       true,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbTransApp(p, s, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(),
                           a[4].c_str(), a[5].c_str(), out);
       }},
      {"EbChargContact",
       "a charge onto the card",
       {"F14", "AMOUNT", "F10", "F1"},
       "AMOUNT",
       true,
       true,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbChargContact(p, s, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), out);
       }},
      {"EbTransCan",
       "a cancellation with the card",
       {"TEXT", "AMOUNT"},
       "AMOUNT",
       true,
       true,
       [](int p, int s, const Args& a, char* out, char*) {
         return EbTransCan(p, s, a[0].c_str(), a[1].c_str(), out);
       }},
      {"EbAmtBfCheck",
       "the card's balance",
       {},
       nullptr,
       true,
       true,
       [](int p, int s, const Args&, char* out, char*) { return EbAmtBfCheck(p, s, out); }},
  };
  return list;
}

// The answer runs to its last non-zero byte; the rest of the area was cleared before the call.
std::size_t answerLength(const std::vector<char>& answer) {
  std::size_t size = answer.size();
  while (size > 0 && answer[size - 1] == '\0') --size;
  return size;
}

struct EbState {
  CallOptions call;
  Args args;
};

int runEbExport(const EbExport& chosen, EbState& s) {
  std::vector<char> answer(2048, '\0');
  char type[4] = {};
  const int result = runCall(chosen.waits ? "the card" : "", s.call, [&] {
    return chosen.call(s.call.port, s.call.speed, s.args, answer.data(), type);
  });
  CallReport report(std::string("eb ") + chosen.name, chosen.name, result);
  report.outputs().reveal(s.call.show);
  if (result == 0) {
    if (std::string(chosen.name) == "EbBeforeTransApp") report.outputs().addText("type", type, 2);
    const std::size_t length = answerLength(answer);
    if (length != 0) {
      report.outputs().add("answer", reinterpret_cast<unsigned char*>(answer.data()), length,
                           chosen.cardData ? Kind::MaskedBytes : Kind::Hex);
    }
  }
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
    state->args.resize(e.arguments.size());
    for (std::size_t i = 0; i < e.arguments.size(); ++i) {
      CLI::Option* argument = command->add_option(e.arguments[i], state->args[i])->required();
      if (e.amount != nullptr && std::string(e.arguments[i]) == e.amount) {
        argument->check(amountText());
      }
    }
    addCallOptions(command, &state->call, e.cardData ? unsigned{kWithShow} : 0u);
    const EbExport* chosen = &e;
    commands.add(command, [command, state, chosen] {
      if (const int status = checkCallOptions(*command, state->call); status != 0) return status;
      return runEbExport(*chosen, *state);
    });
  }
}

}  // namespace orveka::signpad
