#include <cstdio>
#include <cstring>

#include "OrvekaSignPad.h"
#include "subcommands.h"

namespace {

struct Subcommand {
  const char* name;
  const char* summary;
  int (*run)(int argc, char** argv);
};

constexpr Subcommand kSubcommands[] = {
    {"demo", "capture a signature from a simulated pad, with nothing configured",
     orveka::signpad::runDemo},
    {"config", "show and set the settings (keys are never shown)", orveka::signpad::runConfig},
    {"sign", "capture a signature (sign_call)", orveka::signpad::runSign},
    {"keypad", "customer number entry (keypad_call)", orveka::signpad::runKeypad},
    {"pin", "PIN entry (pin_call)", orveka::signpad::runPin},
    {"password", "password entry (keypadpin_call)", orveka::signpad::runPassword},
    {"rf", "RF card read (rf_call)", orveka::signpad::runRf},
    {"qr", "send a QR picture (qrcode_call)", orveka::signpad::runQr},
    {"eb", "an e-money export (signpad eb --help lists them)", orveka::signpad::runEb},
    {"cashic", "cash IC card account choice (CashIC)", orveka::signpad::runCashIc},
    {"test", "store the model and capture a test signature (SignTest)", orveka::signpad::runTest},
    {"decode", "sign data to a BMP file and a preview", orveka::signpad::runDecode},
    {"sim", "serve a simulated pad on a pseudo-terminal", orveka::signpad::runSim},
};

void usage(std::FILE* out) {
  std::fprintf(out, "usage: signpad <command> [options]\n\ncommands:\n");
  for (const Subcommand& command : kSubcommands) {
    std::fprintf(out, "  %-9s %s\n", command.name, command.summary);
  }
  std::fprintf(out, "\n'signpad <command> --help' describes a command's options.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("signpad %s\n", orveka_version());  // the version of the library it runs with
    return 0;
  }
  for (const Subcommand& command : kSubcommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "signpad: unknown command \"%s\"\n", argv[1]);
  usage(stderr);
  return 2;
}
