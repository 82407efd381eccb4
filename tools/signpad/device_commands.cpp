// signpad sign | test | keypad | pin | password | rf | qr | cashic: one export each.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "export_call.h"
#include "picture_preview.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

using Kind = CallReport::Kind;

const std::vector<std::string> kCallValues = {"port", "speed"};
const std::vector<std::string> kCallFlags = {"json", "show", "A"};

std::vector<std::string> with(std::vector<std::string> base, std::vector<std::string> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

#define ORVEKA_COMMON_OPTIONS                                                     \
  "  --port N      the pad's port number (the setting COM<N> names its device)\n" \
  "  --speed BAUD  9600, 19200 or 38400 (default)\n"                              \
  "  --A           call the export's A-suffixed name\n"                           \
  "  --json        print the result as JSON\n"                                    \
  "Exit status: 0 for a result of 0 or more, 10+n for a result of -n, 2 for a usage error.\n"

const char kSignUsage[] =
    "usage: signpad sign --port N --amount AMOUNT [--out FILE] [--speed BAUD] [--A] [--json]\n"
    "Captures a signature: sign data, serial number and trailer, and the BMP file (default\n"
    "sign.bmp), shown as a preview.\n" ORVEKA_COMMON_OPTIONS;

void addPreview(CallReport& report, const std::string& path) {
  SignRowImage image{};
  if (!readSignatureBmp(path, &image)) return;
  report.addNote("bmp", path);
  report.setPreview(previewRowImage(image));
}

}  // namespace

int runSign(int argc, char** argv) {
  CommandLine line(with(kCallValues, {"amount", "out"}), kCallFlags);
  CallOptions options;
  if (!parseCallLine(line, argc, argv, kSignUsage, &options)) return 2;
  if (!line.value("amount")) return usageError(kSignUsage, "--amount is required");
  const std::string amount = *line.value("amount");
  const std::string out = line.valueOr("out", "sign.bmp");
  char serial[17] = {};
  unsigned char data[1536] = {};
  unsigned char trailer[32] = {};
  const int result = runWaiting("the signature", options.port, [&] {
    auto* call = options.suffixA ? sign_callA : sign_call;
    return call(static_cast<int>(options.port), static_cast<int>(options.speed), amount.c_str(),
                serial, data, trailer, out.c_str());
  });
  CallReport report(options.suffixA ? "sign_callA" : "sign_call", result);
  if (result > 0) {
    report.addText("serial", serial, 16);
    report.add("signData", data, static_cast<std::size_t>(result), Kind::Hex);
    report.add("trailer", trailer, sizeof trailer, Kind::Hex);
    addPreview(report, out);
  }
  return finish(report, options, result);
}

int runTest(int argc, char** argv) {
  static const char kUsage[] =
      "usage: signpad test --port N --model MODEL [--json]\n"
      "Stores the model and captures a test signature into outfile.bmp "
      "(SignTest).\n" ORVEKA_COMMON_OPTIONS;
  CommandLine line({"port", "model"}, {"json"});
  CallOptions options;
  if (!parseCallLine(line, argc, argv, kUsage, &options)) return 2;
  if (!line.value("model")) return usageError(kUsage, "--model is required");
  char record[11] = {};
  std::snprintf(record, sizeof record, "%s", line.value("model")->c_str());
  const int result = runWaiting("the test signature", options.port,
                                [&] { return SignTest(static_cast<int>(options.port), record); });
  CallReport report("SignTest", result);
  if (result > 0) addPreview(report, "outfile.bmp");
  return finish(report, options, result);
}

int runKeypad(int argc, char** argv) {
  static const char kUsage[] =
      "usage: signpad keypad --port N [--speed BAUD] [--A] [--json]\n"
      "Takes a customer number from the pad's keypad (or the operator's "
      "window).\n" ORVEKA_COMMON_OPTIONS;
  CommandLine line(kCallValues, kCallFlags);
  CallOptions options;
  if (!parseCallLine(line, argc, argv, kUsage, &options)) return 2;
  char result40[41] = {};
  const int result = runWaiting("the customer number", options.port, [&] {
    auto* call = options.suffixA ? keypad_callA : keypad_call;
    return call(static_cast<unsigned>(options.port), static_cast<unsigned>(options.speed),
                result40);
  });
  CallReport report(options.suffixA ? "keypad_callA" : "keypad_call", result);
  if (result == 0) report.addText("number", result40, 40);
  return finish(report, options, result);
}

int runPassword(int argc, char** argv) {
  static const char kUsage[] =
      "usage: signpad password --port N [--speed BAUD] [--show] [--A] [--json]\n"
      "Takes a password from the pad (masked unless --show).\n" ORVEKA_COMMON_OPTIONS;
  CommandLine line(kCallValues, kCallFlags);
  CallOptions options;
  if (!parseCallLine(line, argc, argv, kUsage, &options)) return 2;
  char result40[41] = {};
  const int result = runWaiting("the password", options.port, [&] {
    auto* call = options.suffixA ? keypadpin_callA : keypadpin_call;
    return call(static_cast<unsigned>(options.port), static_cast<unsigned>(options.speed),
                result40);
  });
  CallReport report(options.suffixA ? "keypadpin_callA" : "keypadpin_call", result);
  report.reveal(options.show);
  if (result == 0) report.addText("password", result40, 40, Kind::Secret);
  return finish(report, options, result);
}

int runPin(int argc, char** argv) {
  static const char kUsage[] =
      "usage: signpad pin --port N --text TEXT [--speed BAUD] [--show] [--A] [--json]\n"
      "Asks for the PIN on the pad; TEXT is the request text the pad is sent. The PIN field is\n"
      "masked unless --show.\n" ORVEKA_COMMON_OPTIONS;
  CommandLine line(with(kCallValues, {"text"}), kCallFlags);
  CallOptions options;
  if (!parseCallLine(line, argc, argv, kUsage, &options)) return 2;
  if (!line.value("text")) return usageError(kUsage, "--text is required");
  const std::string text = *line.value("text");
  char field[17] = {};
  const int result = runWaiting("the PIN", options.port, [&] {
    auto* call = options.suffixA ? pin_callA : pin_call;
    return call(text.c_str(), static_cast<unsigned>(options.port),
                static_cast<unsigned>(options.speed), field);
  });
  CallReport report(options.suffixA ? "pin_callA" : "pin_call", result);
  report.reveal(options.show);
  if (result == 0) report.addText("pinField", field, 16, Kind::Secret);
  return finish(report, options, result);
}

int runRf(int argc, char** argv) {
  static const char kUsage[] =
      "usage: signpad rf --port N --amount AMOUNT [--speed BAUD] [--show] [--A] [--json]\n"
      "Reads an RF card with the amount shown on the pad. Card data is masked unless "
      "--show.\n" ORVEKA_COMMON_OPTIONS;
  CommandLine line(with(kCallValues, {"amount"}), kCallFlags);
  CallOptions options;
  if (!parseCallLine(line, argc, argv, kUsage, &options)) return 2;
  const std::string amount = line.valueOr("amount", "");
  char extra[2] = {};
  char card[41] = {};
  const int result = runWaiting("the card", options.port, [&] {
    auto* call = options.suffixA ? rf_callA : rf_call;
    return call(static_cast<unsigned>(options.port), static_cast<unsigned>(options.speed),
                amount.c_str(), extra, card);
  });
  CallReport report(options.suffixA ? "rf_callA" : "rf_call", result);
  report.reveal(options.show);
  if (result == 0) {
    report.add("extra", reinterpret_cast<unsigned char*>(extra), 1, Kind::Hex);
    report.addText("card", card, 40, Kind::Masked);
  }
  return finish(report, options, result);
}

int runQr(int argc, char** argv) {
  static const char kUsage[] =
      "usage: signpad qr --port N --file PICTURE [--prefix XX] [--speed BAUD] [--json]\n"
      "Sends a picture file for the pad to show; XX is the two-character prefix (default "
      "00).\n" ORVEKA_COMMON_OPTIONS;
  CommandLine line(with(kCallValues, {"file", "prefix"}), {"json"});
  CallOptions options;
  if (!parseCallLine(line, argc, argv, kUsage, &options)) return 2;
  if (!line.value("file")) return usageError(kUsage, "--file is required");
  const std::string prefix = line.valueOr("prefix", "00");
  if (prefix.size() != 2) return usageError(kUsage, "--prefix takes two characters");
  const std::string file = *line.value("file");
  const int result =
      qrcode_call(static_cast<unsigned>(options.port), static_cast<unsigned>(options.speed),
                  prefix.c_str(), file.c_str());
  CallReport report("qrcode_call", result);
  return finish(report, options, result);
}

int runCashIc(int argc, char** argv) {
  static const char kUsage[] =
      "usage: signpad cashic --port N --accounts A1,A2,... [--tail XX] [--speed BAUD] [--show] "
      "[--json]\n"
      "Lets the customer choose one of up to ten accounts on the pad. The chosen account is\n"
      "masked unless --show.\n" ORVEKA_COMMON_OPTIONS;
  CommandLine line(with(kCallValues, {"accounts", "tail"}), {"json", "show"});
  CallOptions options;
  if (!parseCallLine(line, argc, argv, kUsage, &options)) return 2;
  if (!line.value("accounts")) return usageError(kUsage, "--accounts is required");
  std::vector<std::string> accounts;
  std::stringstream list(*line.value("accounts"));
  for (std::string item; std::getline(list, item, ',');) accounts.push_back(item);
  if (accounts.empty() || accounts.size() > 10) {
    return usageError(kUsage, "--accounts takes one to ten accounts");
  }
  accounts.resize(10);
  const std::string tail = line.valueOr("tail", "00");
  char account[17] = {};
  const int result = runWaiting("the account choice", options.port, [&] {
    return CashIC(static_cast<int>(options.port), static_cast<int>(options.speed),
                  accounts[0].c_str(), accounts[1].c_str(), accounts[2].c_str(),
                  accounts[3].c_str(), accounts[4].c_str(), accounts[5].c_str(),
                  accounts[6].c_str(), accounts[7].c_str(), accounts[8].c_str(),
                  accounts[9].c_str(), tail.c_str(), account);
  });
  CallReport report("CashIC", result);
  report.reveal(options.show);
  if (result == 0) report.addText("account", account, 16, Kind::Masked);
  return finish(report, options, result);
}

}  // namespace orveka::signpad
