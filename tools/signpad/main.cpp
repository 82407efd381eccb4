#include <cstdio>
#include <cstring>

#include "subcommands.h"

namespace {

struct Subcommand {
  const char* name;
  const char* summary;
  int (*run)(int argc, char** argv);
};

constexpr Subcommand kSubcommands[] = {
    {"sim", "serve a simulated pad on a pseudo-terminal", orveka::signpad::runSim},
};

void usage(std::FILE* out) {
  std::fprintf(out, "usage: signpad <command> [options]\n\ncommands:\n");
  for (const Subcommand& command : kSubcommands) {
    std::fprintf(out, "  %-6s %s\n", command.name, command.summary);
  }
  std::fprintf(out, "\n'signpad <command> --help' describes a command's options.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  for (const Subcommand& command : kSubcommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "signpad: unknown command \"%s\"\n", argv[1]);
  usage(stderr);
  return 2;
}
