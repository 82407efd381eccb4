// signpad sign | test | keypad | pin | password | rf | qr | cashic: one export each.
#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "call_options.h"
#include "call_report.h"
#include "signature_files.h"
#include "signature_picture.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

using Kind = FieldList::Kind;

// A call command: its options, and `body` run once they are checked.
template <typename State>
void addCall(CLI::App& app, CommandSet& commands, const char* name, const char* summary,
             unsigned extra, void (*addOwn)(CLI::App*, State&), int (*body)(State&)) {
  CLI::App* command = app.add_subcommand(name, summary);
  auto state = std::make_shared<State>();
  addCallOptions(command, &state->call, extra);
  addOwn(command, *state);
  commands.add(command, [command, state, body] {
    if (const int status = checkCallOptions(*command, state->call); status != 0) return status;
    return body(*state);
  });
}

struct SignState {
  CallOptions call;
  std::string amount;
  std::string out = "sign.bmp";
  SignatureFiles files;
};

int runSign(SignState& s) {
  char serial[17] = {};
  std::array<unsigned char, 1536> data{};
  std::array<unsigned char, 32> trailer{};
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

struct TestState {
  CallOptions call;
  std::string model;
  SignatureFiles files;
};

int runTest(TestState& s) {
  std::array<char, 11> record{};
  s.model.copy(record.data(), 10);
  const int result =
      runCall("the test signature", s.call, [&] { return SignTest(s.call.port, record.data()); });
  CallReport report("test", "SignTest", result);
  if (result > 0) {
    writeSignatureFiles(report, s.files);
    addSignaturePicture(report, "outfile.bmp");
  }
  return finish(report, s.call.json);
}

struct EntryState {
  CallOptions call;
};

int runKeypad(EntryState& s) {
  std::array<char, 41> number{};
  const int result = runCall("the customer number", s.call, [&] {
    auto* call = s.call.suffixA ? keypad_callA : keypad_call;
    return call(static_cast<unsigned>(s.call.port), static_cast<unsigned>(s.call.speed),
                number.data());
  });
  CallReport report("keypad", s.call.suffixA ? "keypad_callA" : "keypad_call", result);
  if (result == 0) report.outputs().addText("number", number.data(), 40);
  return finish(report, s.call.json);
}

int runPassword(EntryState& s) {
  std::array<char, 41> password{};
  const int result = runCall("the password", s.call, [&] {
    auto* call = s.call.suffixA ? keypadpin_callA : keypadpin_call;
    return call(static_cast<unsigned>(s.call.port), static_cast<unsigned>(s.call.speed),
                password.data());
  });
  CallReport report("password", s.call.suffixA ? "keypadpin_callA" : "keypadpin_call", result);
  report.outputs().reveal(s.call.show);
  if (result == 0) report.outputs().addText("password", password.data(), 40, Kind::Secret);
  password.fill('\0');
  return finish(report, s.call.json);
}

struct PinState {
  CallOptions call;
  std::string text;
};

int runPin(PinState& s) {
  std::array<char, 17> field{};
  const int result = runCall("the PIN", s.call, [&] {
    auto* call = s.call.suffixA ? pin_callA : pin_call;
    return call(s.text.c_str(), static_cast<unsigned>(s.call.port),
                static_cast<unsigned>(s.call.speed), field.data());
  });
  CallReport report("pin", s.call.suffixA ? "pin_callA" : "pin_call", result);
  report.outputs().reveal(s.call.show);
  if (result == 0) report.outputs().addText("pinField", field.data(), 16, Kind::Secret);
  field.fill('\0');
  return finish(report, s.call.json);
}

struct RfState {
  CallOptions call;
  std::string amount;
};

int runRf(RfState& s) {
  std::array<char, 2> extra{};
  std::array<char, 41> card{};
  const int result = runCall("the card", s.call, [&] {
    auto* call = s.call.suffixA ? rf_callA : rf_call;
    return call(static_cast<unsigned>(s.call.port), static_cast<unsigned>(s.call.speed),
                s.amount.c_str(), extra.data(), card.data());
  });
  CallReport report("rf", s.call.suffixA ? "rf_callA" : "rf_call", result);
  report.outputs().reveal(s.call.show);
  if (result == 0) {
    report.outputs().add("extra", reinterpret_cast<unsigned char*>(extra.data()), 1, Kind::Hex);
    report.outputs().addText("card", card.data(), 40, Kind::Masked);
  }
  card.fill('\0');
  return finish(report, s.call.json);
}

struct QrState {
  CallOptions call;
  std::string file;
  std::string prefix = "00";
};

int runQr(QrState& s) {
  const int result = runCall("", s.call, [&] {
    return qrcode_call(static_cast<unsigned>(s.call.port), static_cast<unsigned>(s.call.speed),
                       s.prefix.c_str(), s.file.c_str());
  });
  CallReport report("qr", "qrcode_call", result);
  return finish(report, s.call.json);
}

struct CashIcState {
  CallOptions call;
  std::vector<std::string> accounts;
  std::string tail = "00";
};

int runCashIc(CashIcState& s) {
  std::vector<std::string> accounts = s.accounts;
  accounts.resize(10);
  std::array<char, 17> account{};
  const int result = runCall("the account choice", s.call, [&] {
    return CashIC(s.call.port, s.call.speed, accounts[0].c_str(), accounts[1].c_str(),
                  accounts[2].c_str(), accounts[3].c_str(), accounts[4].c_str(),
                  accounts[5].c_str(), accounts[6].c_str(), accounts[7].c_str(),
                  accounts[8].c_str(), accounts[9].c_str(), s.tail.c_str(), account.data());
  });
  CallReport report("cashic", "CashIC", result);
  report.outputs().reveal(s.call.show);
  if (result == 0) report.outputs().addText("account", account.data(), 16, Kind::Masked);
  account.fill('\0');
  return finish(report, s.call.json);
}

CLI::Validator exactLength(std::size_t size) {
  return CLI::Validator(
      [size](std::string& text) -> std::string {
        return text.size() == size
                   ? ""
                   : "takes " + std::to_string(size) + " characters, not \"" + text + "\"";
      },
      "TEXT");
}

}  // namespace

void addCallCommands(CLI::App& app, CommandSet& commands) {
  addCall<SignState>(
      app, commands, "sign",
      "capture a signature (sign_call): sign data, serial number, trailer, the BMP file and a "
      "preview",
      kWithSuffixA,
      [](CLI::App* c, SignState& s) {
        c->add_option("--amount", s.amount, "the amount the customer signs for, 1 to 10 digits")
            ->required()
            ->check(amountText());
        c->add_option("--out", s.out, "the BMP file to write (default sign.bmp)")
            ->type_name("FILE");
        addSignatureFileOptions(c, &s.files);
      },
      runSign);
  addCall<TestState>(
      app, commands, "test",
      "store the model and capture a test signature into outfile.bmp (SignTest)", 0,
      [](CLI::App* c, TestState& s) {
        c->add_option("--model", s.model, "PDX-5000, PDX-5020 or PDX-IMG")
            ->required()
            ->check(padModelName());
        addSignatureFileOptions(c, &s.files);
      },
      runTest);
  addCall<EntryState>(
      app, commands, "keypad",
      "customer number entry on the pad's keypad or the operator's window (keypad_call)",
      kWithSuffixA, [](CLI::App*, EntryState&) {}, runKeypad);
  addCall<PinState>(
      app, commands, "pin", "PIN entry (pin_call); the PIN field is masked unless --show",
      kWithShow | kWithSuffixA,
      [](CLI::App* c, PinState& s) {
        c->add_option("--text", s.text, "the request text sent to the pad")->required();
      },
      runPin);
  addCall<EntryState>(
      app, commands, "password", "password entry (keypadpin_call); masked unless --show",
      kWithShow | kWithSuffixA, [](CLI::App*, EntryState&) {}, runPassword);
  addCall<RfState>(
      app, commands, "rf", "RF card read (rf_call); card data masked unless --show",
      kWithShow | kWithSuffixA,
      [](CLI::App* c, RfState& s) {
        c->add_option("--amount", s.amount, "the amount shown on the pad, 1 to 10 digits")
            ->required()
            ->check(amountText());
      },
      runRf);
  addCall<QrState>(
      app, commands, "qr", "send a picture file for the pad to show (qrcode_call)", 0,
      [](CLI::App* c, QrState& s) {
        c->add_option("--file", s.file, "the picture, a 128x64 one-bit BMP file")
            ->required()
            ->type_name("PICTURE");
        c->add_option("--prefix", s.prefix, "the two-character prefix (default 00)")
            ->type_name("XX")
            ->check(exactLength(2));
      },
      runQr);
  addCall<CashIcState>(
      app, commands, "cashic",
      "cash IC card: the customer chooses one of up to ten accounts (CashIC); the chosen "
      "account is masked unless --show",
      kWithShow,
      [](CLI::App* c, CashIcState& s) {
        c->add_option("--accounts", s.accounts, "one to ten accounts, separated by commas")
            ->required()
            ->delimiter(',')
            ->expected(1, 10)
            ->type_name("A1,A2,...");
        c->add_option("--tail", s.tail, "the two-character tail (default 00)")
            ->type_name("XX")
            ->check(exactLength(2));
      },
      runCashIc);
}

}  // namespace orveka::signpad
