// signpad sign | test | keypad | pin | password | rf | qr | cashic: one export each.
#include <algorithm>
#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "call_options.h"
#include "call_report.h"
#include "exit_status.h"
#include "signature_files.h"
#include "signature_picture.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

using Kind = FieldList::Kind;

// What a call command's options fill in; each command uses the fields its options name.
struct CallState {
  CallOptions call;
  std::string amount;
  std::string out = "sign.bmp";
  SignatureFiles files;  // the signature as data, for sign and test
  std::string model;
  std::string text;
  std::string file;
  std::string prefix = "00";
  std::vector<std::string> accounts;
  std::string tail = "00";
};

// One answer area of an export, as the report shows it: `shown` bytes of it, up to its first NUL
// for the text kinds.
struct AnswerArea {
  const char* field;
  std::size_t size;
  std::size_t shown;
  Kind kind;
};

using Areas = std::vector<std::vector<char>>;

// A call command: its options, the export it calls and what its answer areas hold. `run` is the
// whole command for the two signature calls, whose answers are more than areas.
struct CallCommand {
  const char* name;
  const char* summary;
  unsigned extra;
  void (*addOwn)(CLI::App*, CallState&);
  const char* waitingFor;  // what runCall says the pad waits for
  const char* exportName;
  const char* exportNameA;  // the A spelling, or nullptr
  std::vector<AnswerArea> areas;
  int (*call)(const CallState&, bool suffixA, Areas& areas);
  int (*run)(CallState&);
};

int runSign(CallState& s) {
  char serial[17] = {};
  std::array<unsigned char, 1536> data{};
  std::array<unsigned char, 32> trailer{};
  if (std::string error; !bindDocument(s.files, &error)) {
    CallReport report = CallReport::ofCommand("sign", "");
    report.fail(kExitFailed, error);
    return finish(report, s.call.json);
  }
  const int result = runCall("the signature", s.call, [&] {
    auto* call = s.call.suffixA ? sign_callA : sign_call;
    return call(s.call.port, s.call.speed, s.amount.c_str(), serial, data.data(), trailer.data(),
                s.out.c_str());
  });
  CallReport report("sign", s.call.suffixA ? "sign_callA" : "sign_call", result);
  if (result > 0) {
    report.outputs().addText("serial", serial, 16);
    report.outputs().add("signData", data.data(), static_cast<std::size_t>(result), Kind::Hex);
    report.outputs().add("trailer", trailer.data(), trailer.size(), Kind::Hex);
    writeSignatureFiles(report, s.files);
    addSignaturePicture(report, s.out);
  }
  return finish(report, s.call.json);
}

int runTest(CallState& s) {
  std::array<char, 11> record{};
  s.model.copy(record.data(), 10);
  if (std::string error; !bindDocument(s.files, &error)) {
    CallReport report = CallReport::ofCommand("test", "");
    report.fail(kExitFailed, error);
    return finish(report, s.call.json);
  }
  const int result =
      runCall("the test signature", s.call, [&] { return SignTest(s.call.port, record.data()); });
  CallReport report("test", "SignTest", result);
  if (result > 0) {
    writeSignatureFiles(report, s.files);
    addSignaturePicture(report, "outfile.bmp");
  }
  return finish(report, s.call.json);
}

// The calls that answer into areas: each area reported after a success, then wiped (a PIN, a
// password or card data stays nowhere).
int runAnswerCall(const CallCommand& command, CallState& s) {
  Areas areas;
  for (const AnswerArea& area : command.areas) areas.emplace_back(area.size, '\0');
  const int result =
      runCall(command.waitingFor, s.call, [&] { return command.call(s, s.call.suffixA, areas); });
  const bool spelledA = s.call.suffixA && command.exportNameA != nullptr;
  CallReport report(command.name, spelledA ? command.exportNameA : command.exportName, result);
  report.outputs().reveal(s.call.show);
  for (std::size_t i = 0; result == 0 && i < areas.size(); ++i) {
    const AnswerArea& area = command.areas[i];
    if (area.kind == Kind::Hex) {
      report.outputs().add(area.field, reinterpret_cast<unsigned char*>(areas[i].data()),
                           area.shown, area.kind);
    } else {
      report.outputs().addText(area.field, areas[i].data(), area.shown, area.kind);
    }
  }
  for (std::vector<char>& area : areas) std::fill(area.begin(), area.end(), '\0');
  return finish(report, s.call.json);
}

unsigned port(const CallState& s) {
  return static_cast<unsigned>(s.call.port);
}

unsigned speed(const CallState& s) {
  return static_cast<unsigned>(s.call.speed);
}

void noOptions(CLI::App*, CallState&) {}

CLI::Validator exactLength(std::size_t size) {
  return CLI::Validator(
      [size](std::string& text) -> std::string {
        return text.size() == size
                   ? ""
                   : "takes " + std::to_string(size) + " characters, not \"" + text + "\"";
      },
      "TEXT");
}

const std::vector<CallCommand>& callCommands() {
  static const std::vector<CallCommand> list = {
      {"sign",
       "capture a signature (sign_call): sign data, serial number, trailer, the BMP file and a "
       "preview",
       kWithSuffixA,
       [](CLI::App* c, CallState& s) {
         c->add_option("--amount", s.amount, "the amount the customer signs for, 1 to 10 digits")
             ->required()
             ->check(amountText());
         c->add_option("--out", s.out, "the BMP file to write (default sign.bmp)")
             ->type_name("FILE");
         addSignatureFileOptions(c, &s.files);
       },
       "",
       "sign_call",
       "sign_callA",
       {},
       nullptr,
       runSign},
      {"test",
       "store the model and capture a test signature into outfile.bmp (SignTest)",
       0,
       [](CLI::App* c, CallState& s) {
         c->add_option("--model", s.model, "PDX-5000, PDX-5020 or PDX-IMG")
             ->required()
             ->check(padModelName());
         addSignatureFileOptions(c, &s.files);
       },
       "",
       "SignTest",
       nullptr,
       {},
       nullptr,
       runTest},
      {"keypad",
       "customer number entry on the pad's keypad or the operator's window (keypad_call)",
       kWithSuffixA,
       noOptions,
       "the customer number",
       "keypad_call",
       "keypad_callA",
       {{"number", 41, 40, Kind::PadText}},
       [](const CallState& s, bool a, Areas& out) {
         return (a ? keypad_callA : keypad_call)(port(s), speed(s), out[0].data());
       },
       nullptr},
      {"pin",
       "PIN entry (pin_call); the PIN field is masked unless --show",
       kWithShow | kWithSuffixA,
       [](CLI::App* c, CallState& s) {
         c->add_option("--text", s.text, "the request text sent to the pad")->required();
       },
       "the PIN",
       "pin_call",
       "pin_callA",
       {{"pinField", 17, 16, Kind::Secret}},
       [](const CallState& s, bool a, Areas& out) {
         return (a ? pin_callA : pin_call)(s.text.c_str(), port(s), speed(s), out[0].data());
       },
       nullptr},
      {"password",
       "password entry (keypadpin_call); masked unless --show",
       kWithShow | kWithSuffixA,
       noOptions,
       "the password",
       "keypadpin_call",
       "keypadpin_callA",
       {{"password", 41, 40, Kind::Secret}},
       [](const CallState& s, bool a, Areas& out) {
         return (a ? keypadpin_callA : keypadpin_call)(port(s), speed(s), out[0].data());
       },
       nullptr},
      {"rf",
       "RF card read (rf_call); card data masked unless --show",
       kWithShow | kWithSuffixA,
       [](CLI::App* c, CallState& s) {
         c->add_option("--amount", s.amount, "the amount shown on the pad, 1 to 10 digits")
             ->required()
             ->check(amountText());
       },
       "the card",
       "rf_call",
       "rf_callA",
       {{"extra", 2, 1, Kind::Hex}, {"card", 41, 40, Kind::Masked}},
       [](const CallState& s, bool a, Areas& out) {
         return (a ? rf_callA : rf_call)(port(s), speed(s), s.amount.c_str(), out[0].data(),
                                         out[1].data());
       },
       nullptr},
      {"qr",
       "send a picture file for the pad to show (qrcode_call)",
       0,
       [](CLI::App* c, CallState& s) {
         c->add_option("--file", s.file, "the picture, a 128x64 one-bit BMP file")
             ->required()
             ->type_name("PICTURE");
         c->add_option("--prefix", s.prefix, "the two-character prefix (default 00)")
             ->type_name("XX")
             ->check(exactLength(2));
       },
       "",
       "qrcode_call",
       nullptr,
       {},
       [](const CallState& s, bool, Areas&) {
         return qrcode_call(port(s), speed(s), s.prefix.c_str(), s.file.c_str());
       },
       nullptr},
      {"cashic",
       "cash IC card: the customer chooses one of up to ten accounts (CashIC); the chosen "
       "account is masked unless --show",
       kWithShow,
       [](CLI::App* c, CallState& s) {
         c->add_option("--accounts", s.accounts, "one to ten accounts, separated by commas")
             ->required()
             ->delimiter(',')
             ->expected(1, 10)
             ->type_name("A1,A2,...");
         c->add_option("--tail", s.tail, "the two-character tail (default 00)")
             ->type_name("XX")
             ->check(exactLength(2));
       },
       "the account choice",
       "CashIC",
       nullptr,
       {{"account", 17, 16, Kind::Masked}},
       [](const CallState& s, bool, Areas& out) {
         std::vector<std::string> a = s.accounts;
         a.resize(10);
         return CashIC(s.call.port, s.call.speed, a[0].c_str(), a[1].c_str(), a[2].c_str(),
                       a[3].c_str(), a[4].c_str(), a[5].c_str(), a[6].c_str(), a[7].c_str(),
                       a[8].c_str(), a[9].c_str(), s.tail.c_str(), out[0].data());
       },
       nullptr},
  };
  return list;
}

}  // namespace

void addCallCommands(CLI::App& app, CommandSet& commands) {
  for (const CallCommand& c : callCommands()) {
    CLI::App* command = app.add_subcommand(c.name, c.summary);
    auto state = std::make_shared<CallState>();
    addCallOptions(command, &state->call, c.extra);
    c.addOwn(command, *state);
    const CallCommand* chosen = &c;
    commands.add(command, [command, state, chosen] {
      if (const int status = checkCallOptions(*command, state->call); status != 0) return status;
      return chosen->run != nullptr ? chosen->run(*state) : runAnswerCall(*chosen, *state);
    });
  }
}

}  // namespace orveka::signpad
