/*
 * Registers the `sim` subcommand with CLI11 and runs it as a simulated pad until a stop signal.
 * While parsing, CLI11 checks the model, setting name and speed and fills a shared Arguments,
 * which the action given to `commands` later passes to runSim. That loads the signature and
 * script, blocks the stop signals, makes the pad, applies script, customer and COM setting, prints
 * the device path and sleeps in sigwait. Stopping the pad and restoring the setting come last.
 */
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "call_options.h"
#include "exit_status.h"
#include "port_setting.h"
#include "sim/pad_script.h"
#include "sim/pad_simulator.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

const char kScriptHelp[] =
    "Prints the device path to open first, then a trace of the exchange (PIN fields and card\n"
    "data masked, keys never shown). The sign data key values come from the settings Sign-Key\n"
    "and Sign-MasterKey.\n"
    "\n"
    "Script lines:\n"
    "  on <code> [silent|ack|esc|eot|nak [n]|payload <hex>...] [bad-check] [truncated]\n"
    "     [noise] [oversize] [lying-length [delta]] [drop-line] [after <ms>] [times <n>|always]\n"
    "  customer types|pin|card|account <text> | sign <name|file> | esc | gives-up\n"
    "     [after <ms>] [always]\n";

struct Arguments {
  sim::SimOptions options;
  std::string portSetting;
  std::string script;
  std::string signature = "initials";
  std::string entry = "1234";
  bool idleCustomer = false;
  bool quiet = false;
};

// A script of at most 1 MiB in a regular file (a folder or a FIFO is refused before it is
// opened).
bool readFile(const std::string& path, std::string* text) {
  std::error_code error;
  // The tests run left to right: the size is asked only of a regular file, and a failed file_size
  // is refused through `error`. A script of exactly 1048576 bytes still passes; one byte more does
  // not.
  if (!std::filesystem::is_regular_file(path, error) ||
      std::filesystem::file_size(path, error) > (1u << 20) || error) {
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Takes a non-const reference because it puts the trace callback into `options`. Files are loaded
// before the pad is made, so a bad one leaves nothing to undo.
int runSim(Arguments& args) {
  std::optional<sim::Signature> signature = sim::Signature::builtIn(args.signature);
  if (!signature) {
    std::string error;
    signature = sim::Signature::load(args.signature, &error);
    if (!signature) {
      std::fprintf(stderr, "signpad sim: signature: %s\n", error.c_str());
      return kExitFailed;
    }
  }
  std::string script;
  if (!args.script.empty() && !readFile(args.script, &script)) {
    std::fprintf(stderr, "signpad sim: cannot read %s (a regular file of at most 1 MiB)\n",
                 args.script.c_str());
    return kExitFailed;
  }

  // SIGINT and SIGTERM are taken by sigwait below, never by a handler; the pad's thread
  // inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  // This must come before PadSimulator is made: a thread started with these signals unblocked
  // could take one by default action, ending the process with the COM setting still changed.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // The trace and the device path both print under this lock, one whole line at a time.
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
    return kExitFailed;
  }
  std::string error;
  // An empty script file is treated like no script.
  if (!script.empty() && !sim::applyPadScript(script, pad, &error)) {
    std::fprintf(stderr, "signpad sim: %s: %s\n", args.script.c_str(), error.c_str());
    return kExitFailed;
  }
  if (!args.idleCustomer) {
    // The 1000 ms count from when the pad starts waiting, and `repeat` keeps both actions for
    // later requests. With --idle-customer neither is added, so only a script can make the
    // customer act.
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
  if (!args.portSetting.empty() && !portSetting.point(args.portSetting, pad.devicePath(), &error)) {
    std::fprintf(stderr, "signpad sim: %s\n", error.c_str());
    return kExitFailed;
  }
  {
    const std::lock_guard lock(outputMutex);
    std::printf("%s\n", pad.devicePath().c_str());
    std::fflush(stdout);
  }
  int received = 0;
  // Returns once a signal of the set is pending. Which one came is not looked at, as all three end
  // the run alike.
  sigwait(&stopSignals, &received);
  pad.stop();
  portSetting.restore();
  return kExitOk;
}

// For a CLI11 validator an empty string accepts the text and anything else is the error shown, so
// a bad name is refused before runSim starts.
CLI::Validator portSettingName() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return PortSetting::validName(text) ? "" : "\"" + text + "\" is not COM1 to COM255";
      },
      "COMn");
}

}  // namespace

void addSimCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* command =
      app.add_subcommand("sim",
                         "serve a simulated pad on a pseudo-terminal until SIGINT or "
                         "SIGTERM");
  command->footer(kScriptHelp);
  // CLI11 writes into these members by reference after this function has returned. The lambdas
  // below hold copies of the pointer, which keeps Arguments alive until the command has run.
  auto args = std::make_shared<Arguments>();
  command
      ->add_option("--model", args->options.model,
                   "PDX-5000, PDX-5020 or PDX-IMG (default: the Sign-Model setting)")
      ->check(padModelName());
  command
      ->add_option("--device", args->options.devicePath,
                   "serve this serial device instead of a new pseudo-terminal")
      ->type_name("PATH");
  command
      ->add_option("--write-setting", args->portSetting,
                   "point the setting COMn at the device while serving")
      ->check(portSettingName());
  command
      ->add_option("--pace", args->options.pacingBaud,
                   "send at the line speed of BAUD (9600, 19200, 38400)")
      ->type_name("BAUD")
      ->check(CLI::IsMember({9600u, 19200u, 38400u}));
  command->add_option("--script", args->script, "pad script (see below)")->type_name("FILE");
  command
      ->add_option("--signature", args->signature,
                   "what the customer signs: zigzag, loop, initials (default), a stroke file "
                   "or a 128x64 BMP")
      ->type_name("NAME|FILE");
  command
      ->add_option("--entry", args->entry,
                   "what the customer keys on every entry request (default 1234)")
      ->type_name("TEXT");
  command->add_flag("--idle-customer", args->idleCustomer,
                    "no customer: the pad waits until the PC side gives up");
  command
      ->add_option("--serial", args->options.serialNumber,
                   "the pad's serial number (16 characters)")
      ->type_name("TEXT");
  // A flag bound to a bool would set it to true; this one has to turn signTrailer off, hence the
  // callback.
  command->add_flag(
      "--no-trailer", [args](std::int64_t) { args->options.signTrailer = false; },
      "sign data without the 32-byte trailer");
  command->add_flag("--quiet", args->quiet, "no trace");
  commands.add(command, [args] { return runSim(*args); });
}

}  // namespace orveka::signpad
