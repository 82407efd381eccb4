// signpad eb <export>: the e-money exports, with their texts as positional arguments.
#include <cstring>
#include <string>
#include <vector>

#include "OrvekaSignPad.h"
#include "export_call.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

using Kind = CallReport::Kind;
using Args = std::vector<std::string>;

struct EbExport {
  const char* name;
  const char* arguments;  // what the positional words are
  std::size_t count;
  bool waits;  // a card dialog that waits for the customer
  int (*call)(int port, int speed, const Args& args, char* answer, char* second);
};

const EbExport kExports[] = {
    {"EbTermInstal", "SELECTOR", 1, false,
     [](int p, int s, const Args& a, char* out, char*) {
       return EbTermInstal(p, s, a[0].c_str(), out);
     }},
    {"ResEbTermInstal", "TEXT", 1, false,
     [](int p, int s, const Args& a, char*, char*) { return ResEbTermInstal(p, s, a[0].c_str()); }},
    {"EbIssuerInfoBody", "SELECTOR", 1, false,
     [](int p, int s, const Args& a, char* out, char*) {
       return EbIssuerInfoBody(p, s, a[0].c_str(), out);
     }},
    {"ResEbIssuerInfoBody", "TEXT", 1, false,
     [](int p, int s, const Args& a, char*, char*) {
       return ResEbIssuerInfoBody(p, s, a[0].c_str());
     }},
    {"EbIssuerLimit", "FIELD", 1, false,
     [](int p, int s, const Args& a, char* out, char*) {
       return EbIssuerLimit(p, s, a[0].c_str(), out);
     }},
    {"ResEbIssuerLimit", "TEXT", 1, false,
     [](int p, int s, const Args& a, char*, char*) {
       return ResEbIssuerLimit(p, s, a[0].c_str());
     }},
    {"EbIssuerCharg", "FIELD", 1, false,
     [](int p, int s, const Args& a, char* out, char*) {
       return EbIssuerCharg(p, s, a[0].c_str(), out);
     }},
    {"ResEbIssuerCharg", "TEXT", 1, false,
     [](int p, int s, const Args& a, char*, char*) {
       return ResEbIssuerCharg(p, s, a[0].c_str());
     }},
    {"EbTransCan2", "TEXT LINE", 2, false,
     [](int p, int s, const Args& a, char*, char*) {
       return EbTransCan2(p, s, a[0].c_str(), a[1].c_str());
     }},
    {"ResEbTransCon", "TYPE TEXT", 2, false,
     [](int p, int s, const Args& a, char*, char*) {
       return ResEbTransCon(p, s, a[0].c_str(), a[1].c_str());
     }},
    {"EbBeforeTransApp", "", 0, false,
     [](int p, int s, const Args&, char* out, char* type) {
       return EbBeforeTransApp(p, s, type, out);
     }},
    {"EbTransApp", "F3 F20 F1 AMOUNT F10 F14", 6, true,
     [](int p, int s, const Args& a, char* out, char*) {
       return EbTransApp(p, s, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str(),
                         a[5].c_str(), out);
     }},
    {"EbChargContact", "F14 AMOUNT F10 F1", 4, true,
     [](int p, int s, const Args& a, char* out, char*) {
       return EbChargContact(p, s, a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), out);
     }},
    {"EbTransCan", "TEXT AMOUNT", 2, true,
     [](int p, int s, const Args& a, char* out, char*) {
       return EbTransCan(p, s, a[0].c_str(), a[1].c_str(), out);
     }},
    {"EbAmtBfCheck", "", 0, true,
     [](int p, int s, const Args&, char* out, char*) { return EbAmtBfCheck(p, s, out); }},
};

std::string usageText() {
  std::string text =
      "usage: signpad eb EXPORT --port N [--speed BAUD] [--json] ARGUMENTS...\n"
      "Calls one e-money export; its answer is printed as hex.\n\nexports:\n";
  for (const EbExport& e : kExports) text += std::string("  ") + e.name + " " + e.arguments + "\n";
  return text +
         "  --port N      the pad's port number (the setting COM<N> names its device)\n"
         "  --speed BAUD  9600, 19200 or 38400 (default)\n"
         "  --json        print the result as JSON\n"
         "Exit status: 0 for a result of 0 or more, 10+n for a result of -n, 2 for a usage "
         "error.\n";
}

// The answer runs to its last non-zero byte; the rest of the area was cleared before the call.
std::size_t answerLength(const char* answer, std::size_t size) {
  while (size > 0 && answer[size - 1] == '\0') --size;
  return size;
}

}  // namespace

int runEb(int argc, char** argv) {
  const std::string usage = usageText();
  CommandLine line({"port", "speed"}, {"json"});
  CallOptions options;
  if (!line.parse(argc, argv)) return usageError(usage.c_str(), line.error());
  if (line.positional().empty()) return usageError(usage.c_str(), "which export?");
  const EbExport* chosen = nullptr;
  for (const EbExport& e : kExports) {
    if (line.positional()[0] == e.name) chosen = &e;
  }
  if (chosen == nullptr) {
    return usageError(usage.c_str(), "unknown e-money export \"" + line.positional()[0] + "\"");
  }
  const Args args(line.positional().begin() + 1, line.positional().end());
  if (args.size() != chosen->count) {
    return usageError(usage.c_str(), std::string(chosen->name) + " takes " +
                                         std::to_string(chosen->count) +
                                         " arguments: " + chosen->arguments);
  }
  if (!readCallOptions(line, usage.c_str(), &options)) return 2;
  std::vector<char> answer(2048, '\0');
  char type[4] = {};
  const auto call = [&] {
    return chosen->call(static_cast<int>(options.port), static_cast<int>(options.speed), args,
                        answer.data(), type);
  };
  const int result = chosen->waits ? runWaiting("the card", options.port, call) : call();
  CallReport report(chosen->name, result);
  if (result == 0) {
    if (std::strcmp(chosen->name, "EbBeforeTransApp") == 0) report.addText("type", type, 2);
    const std::size_t length = answerLength(answer.data(), answer.size());
    if (length != 0) {
      report.add("answer", reinterpret_cast<unsigned char*>(answer.data()), length, Kind::Hex);
    }
  }
  return finish(report, options, result);
}

}  // namespace orveka::signpad
