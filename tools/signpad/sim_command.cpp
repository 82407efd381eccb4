/*
 * Runs a simulated pad from a hand-parsed command line until a stop signal arrives. The signature
 * and script are loaded first, so bad input ends the run before a device exists. Stop signals are
 * blocked before the pad is made; the script, the default customer and the COM setting are then
 * applied to it, and its device path is printed. The main thread sleeps in sigwait, after which
 * the pad is stopped and the setting restored.
 */
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "port_setting.h"
#include "sim/pad_script.h"
#include "sim/pad_simulator.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

const char kUsage[] =
    "usage: signpad sim [options]\n"
    "\n"
    "Serves a simulated pad until SIGINT or SIGTERM. Prints the device path to open first,\n"
    "then a trace of the exchange (PIN fields and card data masked, keys never shown).\n"
    "\n"
    "  --model NAME           PDX-5000, PDX-5020 or PDX-IMG (default: the Sign-Model setting)\n"
    "  --device PATH          serve this serial device instead of a new pseudo-terminal\n"
    "  --write-setting COMn   point the setting COMn at the device while serving\n"
    "  --pace BAUD            send at the line speed of BAUD (9600, 19200, 38400)\n"
    "  --script FILE          pad script (see below)\n"
    "  --signature NAME|FILE  what the customer signs: zigzag, loop, initials (default), a\n"
    "                         stroke file or a 128x64 BMP\n"
    "  --entry TEXT           what the customer keys on every entry request (default 1234)\n"
    "  --idle-customer        no customer: the pad waits until the PC side gives up\n"
    "  --serial TEXT          the pad's serial number (16 characters)\n"
    "  --no-trailer           sign data without the 32-byte trailer\n"
    "  --quiet                no trace\n"
    "\n"
    "Script lines:\n"
    "  on <code> [silent|ack|esc|eot|nak [n]|payload <hex>...] [bad-check] [truncated]\n"
    "     [noise] [oversize] [lying-length [delta]] [drop-line] [after <ms>] [times <n>|always]\n"
    "  customer types|pin|card|account <text> | sign <name|file> | esc | gives-up\n"
    "     [after <ms>] [always]\n"
    "The sign data key values come from the settings Sign-Key and Sign-MasterKey.\n";

// What the pad itself takes goes straight into `options`; the other fields are used by runSim.
struct Arguments {
  sim::SimOptions options;
  std::string portSetting;
  std::string script;
  std::string signature = "initials";
  std::string entry = "1234";
  bool idleCustomer = false;
  bool quiet = false;
};

// 0 when parsed, else the exit status (0 for --help).
int parse(int argc, char** argv, Arguments* args, bool* done) {
  *done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the value, whatever it looks like, and moves `i` past it: after
    // `--pace 9600` the loop goes on behind 9600. It runs only once the option's name has matched,
    // so a mismatch consumes nothing.
    const auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      *done = true;
      return 0;
    } else if (arg == "--model" && value(&args->options.model)) {
    } else if (arg == "--device" && value(&args->options.devicePath)) {
    } else if (arg == "--write-setting" && value(&args->portSetting)) {
      if (!PortSetting::validName(args->portSetting)) {
        std::fprintf(stderr, "signpad sim: \"%s\" is not COM1 to COM255\n",
                     args->portSetting.c_str());
        return 2;
      }
    } else if (arg == "--pace" && value(&text)) {
      // Text that does not start with a number gives 0, which the test below refuses like any
      // other speed outside the three.
      args->options.pacingBaud =
          static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
      if (args->options.pacingBaud != 9600 && args->options.pacingBaud != 19200 &&
          args->options.pacingBaud != 38400) {
        std::fprintf(stderr, "signpad sim: --pace takes 9600, 19200 or 38400\n");
        return 2;
      }
    } else if (arg == "--script" && value(&args->script)) {
    } else if (arg == "--signature" && value(&args->signature)) {
    } else if (arg == "--entry" && value(&args->entry)) {
    } else if (arg == "--serial" && value(&args->options.serialNumber)) {
    } else if (arg == "--idle-customer") {
      args->idleCustomer = true;
    } else if (arg == "--no-trailer") {
      args->options.signTrailer = false;
    } else if (arg == "--quiet") {
      args->quiet = true;
    } else {
      // An option that needs a value but comes last ends up here too: `value` returns false and no
      // later branch matches.
      std::fprintf(stderr, "signpad sim: unexpected \"%s\"\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  return 0;
}

bool readFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

}  // namespace

int runSim(int argc, char** argv) {
  Arguments args;
  bool done = false;
  // --help returns 0 just like a normal parse, so `done` is what keeps it from starting a pad.
  if (const int status = parse(argc, argv, &args, &done); status != 0 || done) return status;

  // Built-in names are tried first, so a file with the same name is not looked at.
  std::optional<sim::Signature> signature = sim::Signature::builtIn(args.signature);
  if (!signature) {
    std::string error;
    signature = sim::Signature::load(args.signature, &error);
    if (!signature) {
      std::fprintf(stderr, "signpad sim: signature: %s\n", error.c_str());
      return 1;
    }
  }
  std::string script;
  if (!args.script.empty() && !readFile(args.script, &script)) {
    std::fprintf(stderr, "signpad sim: cannot read %s\n", args.script.c_str());
    return 1;
  }

  // SIGINT and SIGTERM are taken by sigwait below, never by a handler; the pad's thread
  // inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // With SIGHUP in the set, a closed terminal stops the pad the same orderly way.
  sigaddset(&stopSignals, SIGHUP);
  // Without the block, a stop signal would end the process by its default action, and the restore
  // at the end would not run.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Static, so the trace lambda can use it without a capture. It keeps trace lines and the device
  // path from mixing on stdout.
  static std::mutex outputMutex;
  if (!args.quiet) {
    args.options.trace = [](const std::string& line) {
      const std::lock_guard lock(outputMutex);
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    };
  }
  sim::PadSimulator pad(args.options);
  if (!pad.ok()) {
    std::fprintf(stderr, "signpad sim: %s\n", pad.error().c_str());
    return 1;
  }
  std::string error;
  if (!script.empty() && !sim::applyPadScript(script, pad, &error)) {
    std::fprintf(stderr, "signpad sim: %s: %s\n", args.script.c_str(), error.c_str());
    return 1;
  }
  if (!args.idleCustomer) {
    // Both actions wait 1000 ms and repeat, so they are not used up by one request: `sign` fits
    // sign starts and `enter` the other waits, as CustomerAction::fits decides. The default entry
    // 1234 becomes the bytes 0x31 0x32 0x33 0x34.
    sim::CustomerAction sign{sim::CustomerAction::Kind::Sign, {}, *signature, 1000, true};
    sim::CustomerAction enter{sim::CustomerAction::Kind::Enter,
                              {args.entry.begin(), args.entry.end()},
                              std::nullopt,
                              1000,
                              true};
    pad.addCustomerAction(sign);
    pad.addCustomerAction(enter);
  }
  PortSetting portSetting;
  // This has to follow the pad's start, because the setting is pointed at the pad's own device
  // path.
  if (!args.portSetting.empty() && !portSetting.point(args.portSetting, pad.devicePath(), &error)) {
    std::fprintf(stderr, "signpad sim: %s\n", error.c_str());
    return 1;
  }
  {
    const std::lock_guard lock(outputMutex);
    std::printf("%s\n", pad.devicePath().c_str());
    std::fflush(stdout);
  }
  int received = 0;
  sigwait(&stopSignals, &received);
  pad.stop();
  portSetting.restore();
  return 0;
}

}  // namespace orveka::signpad
