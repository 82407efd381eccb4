// signpad serve: the loopback bridge that lets a web page (and any local program) call the pad.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "autostart.h"
#include "base/os.h"
#include "bridge_pad_calls.h"
#include "bridge_server.h"
#include "bridge_settings.h"
#include "exit_status.h"
#include "pad_port_text.h"
#include "port_registry.h"
#include "serve_bridge.h"
#include "settings/setting_names.h"
#include "settings_watch.h"
#include "stop_request.h"
#include "subcommands.h"
#include "tool_version.h"

namespace orveka::signpad {
namespace {

// Fixed text, not built from the constants: a changed port, path or setting name has to be changed
// here by hand as well.
const char kServeHelp[] =
    "Serves HTTP and a WebSocket on the loopback only (127.0.0.1 and [::1]):\n"
    "  ws://127.0.0.1:PORT/v1   JSON-RPC 2.0, subprotocol orveka.v1 (bindings/js is its client)\n"
    "  GET /v1/status           version, busy, the model configured, the pad's port\n"
    "  GET /metrics             Prometheus text: calls, durations, failures, connections\n"
    "  GET /demo/               with --demo: the demo page (a signature drawn live, a keypad\n"
    "                           entry, a card); open the address serve prints, with its token\n"
    "Only programs and pages of this OS user are served: another user's connection is closed,\n"
    "or (Linux) on port 47810 pointed to that user's own bridge where it registered its port (a\n"
    "bridge on another port registers in /run/orveka-bridge/; ORVEKA_BRIDGE_RUN_DIR names\n"
    "another folder).\n"
    "On a shared host (Linux), a bridge given no port (no --port, no Bridge-Port) that finds\n"
    "47810 held by other users alone serves on a free port and registers it, so that this\n"
    "user's pages at 47810 are pointed to it; where it cannot register, it says so and serves\n"
    "on at the address it prints. A port given and taken, or 47810 held by a program of this\n"
    "user (a second bridge), stops the start.\n"
    "A page may call it when its origin is in Bridge-Origins (signpad config set Bridge-Origins\n"
    "\"https://pos.example.com\", or --origin); a program sends the bridge token as\n"
    "'Authorization: Bearer TOKEN' (--show-token prints it), whatever Origin it sends. Keys\n"
    "never pass the bridge.\n"
    "Calls that name no port go to Bridge-PadPort (signpad config set bridge-pad-port 3).\n"
    "SIGHUP (systemctl --user reload) reads Bridge-Origins and Bridge-PadPort again, a call\n"
    "under way kept; on Windows a change of them is seen within a few seconds.\n"
    "\n"
    "Starting with the session:\n"
    "  Linux:   systemctl --user enable --now orveka-signpad-bridge.service\n"
    "  Windows: signpad.exe serve --install-autostart (a per-user Run entry for\n"
    "           signpad-bridge.exe, which runs the bridge without a window and starts it\n"
    "           again when it ends; started at once. --remove-autostart stops it and takes\n"
    "           the entry away)\n";

// The lock keeps lines from different threads whole and in the order of their stamps. When the
// local time cannot be had, the stamp stays empty and the line is still written.
void logLine(const std::string& line) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  std::tm local{};
  char stamp[32] = {};
  if (localTimeNow(local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(stderr, "%s signpad serve: %s\n", stamp, line.c_str());
  std::fflush(stderr);
}

// The origins allowed (the setting and --origin) and the pad's port (--pad-port, else the
// setting Bridge-PadPort, else 1), as the settings now say.
bool readBridgeSettings(const ServeArguments& args, std::vector<std::string>* origins, int* padPort,
                        std::string* error) {
  // The origins of --origin are added to the setting's text, separated by spaces, so that one
  // parseOrigins call checks both sources by the same rules.
  std::string text = readTextSetting(kBridgeOrigins).value_or("");
  for (const std::string& origin : args.origins) text += " " + origin;
  const std::optional<std::vector<std::string>> allowed = bridge::parseOrigins(text, error);
  // The two results are written only at the very end, once both settings have parsed, so a failed
  // call changes neither of them.
  if (!allowed) return false;
  int port = args.padPort;
  // 0 means that --pad-port was not given; its range starts at 1, so a user cannot ask for 0.
  if (port == 0) {
    const std::optional<std::string> stored = readTextSetting(kBridgePadPort);
    // No stored value gives 1. `parsed` is empty only when a value is stored and does not parse,
    // which is why the error text may use *stored.
    const std::optional<int> parsed = stored ? bridge::parsePadPort(*stored) : 1;
    if (!parsed) {
      *error = std::string(kBridgePadPort) + " is \"" + *stored + "\", not 1 to 255 or COMn";
      return false;
    }
    port = *parsed;
  }
  *origins = *allowed;
  *padPort = port;
  return true;
}

}  // namespace

// Settles the options, then listens and runs until the server stops. Unusable origins or pad port
// settings give kExitUsage, the other failures kExitFailed. `listening` is called at most once,
// and not at all when the start fails or only the token was asked for.
int serveBridge(
    const ServeArguments& args,
    const std::function<void(const std::string& address, const std::string& demoPage)>& listening) {
  std::string error;
  const std::optional<std::string> token = bridgeToken(&error);
  if (!token) {
    std::fprintf(stderr, "signpad serve: %s\n", error.c_str());
    return kExitFailed;
  }
  // Answered before any other setting is read, so that a wrong Bridge-Port or Bridge-Origins does
  // not keep the user from seeing the token.
  if (args.showToken) {
    std::printf("%s\n", token->c_str());
    return kExitOk;
  }

  bridge::BridgeOptions options;
  // 0 means not given and keeps the default that BridgeOptions brings.
  if (args.wellKnownPort > 0)
    options.wellKnownPort = static_cast<unsigned short>(args.wellKnownPort);
  // No port given: the well-known one, or, where another user's bridge holds it, one of its own.
  options.port = options.wellKnownPort;
  // Stays true only when neither --port nor Bridge-Port names a port. --port 0 gives port 0 and
  // false; Bridge-Port 5000 without --port gives 5000 and false; with neither, the well-known port
  // is tried and another may be picked.
  options.pickWhenOthersHold = args.port < 0;
  if (args.port >= 0) {
    options.port = static_cast<unsigned short>(args.port);
  } else if (const std::optional<std::string> stored = readTextSetting(kBridgePort)) {
    int port = 0;
    const auto [end, failed] =
        std::from_chars(stored->data(), stored->data() + stored->size(), port);
    // Three ways to be wrong: no number or one too large for an int, something left behind it
    // ("5000x"), or a value out of range. from_chars skips no blanks, so " 5000" is refused too,
    // and so is 0, which only --port accepts.
    if (failed != std::errc() || end != stored->data() + stored->size() || port < 1 ||
        port > 65535) {
      std::fprintf(stderr, "signpad serve: %s is \"%s\", not a port 1 to 65535\n", kBridgePort,
                   stored->c_str());
      return kExitFailed;
    }
    options.port = static_cast<unsigned short>(port);
    options.pickWhenOthersHold = false;
  }
  // An empty list keeps the default addresses.
  if (!args.listen.empty()) options.addresses = args.listen;
  // The registrations' folder: the package's, or one of a test's own.
  const char* folder = std::getenv("ORVEKA_BRIDGE_RUN_DIR");
  // A variable set to nothing counts as not set.
  options.registrationFolder = folder != nullptr && *folder != '\0'
                                   ? std::string(folder)
                                   : bridge::defaultRegistrationFolder();
  // At the start a setting that does not parse ends the command, before a folder is made or a port
  // opened.
  if (!readBridgeSettings(args, &options.origins, &options.defaultPadPort, &error)) {
    std::fprintf(stderr, "signpad serve: %s\n", error.c_str());
    return kExitUsage;
  }
  // Holds a copy of the arguments, so what the command line said still applies at each reread:
  // --origin is added again, and with --pad-port 3 a changed Bridge-PadPort has no effect.
  options.reread = [args](std::vector<std::string>* origins, int* padPort, std::string* why) {
    return readBridgeSettings(args, origins, padPort, why);
  };
  options.token = *token;
  // Reads the setting whenever it is called, so the status follows a model configured while the
  // bridge runs. Without one, "model" is left out instead of being empty.
  options.settingsStatus = [] {
    const std::optional<std::string> model = readTextSetting(setting::kModel);
    nlohmann::json status = {{"modelConfigured", model.has_value()}};
    if (model) status["model"] = *model;
    return status;
  };
  if (!args.quiet) options.log = logLine;
  // With the log off, still on stderr: how to reach a bridge that nothing points to.
  options.warn = args.quiet ? [](const std::string& line) {
    std::fprintf(stderr, "signpad serve: %s\n", line.c_str());
    std::fflush(stderr);
  } : std::function<void(const std::string&)>(logLine);
  options.demo = args.demo;
  // For this limit and the next, 0 means not given and leaves the default in place.
  if (args.idleLimitMs > 0) options.idleLimit = std::chrono::milliseconds(args.idleLimitMs);
  if (args.sendQueueBytes > 0) options.sendQueueBytes = args.sendQueueBytes;

  // Made only after the checks above, so their early returns leave no folder behind. From here on
  // a failure sets `status` instead of returning, because the folder has to be removed at the end.
  const std::filesystem::path scratch = makeScratchFolder(&error);
  if (scratch.empty()) {
    std::fprintf(stderr, "signpad serve: %s\n", error.c_str());
    return kExitFailed;
  }
  int status = kExitOk;
  {
    // The block ends the server and then the pad calls before the scratch folder they were given
    // is removed. The server holds on to `pad`, so `pad` must be declared first and go last.
    LibraryPadCalls pad(scratch);
    bridge::BridgeServer server(options, pad);
    // Listening comes before the address is built: with port 0, or when a free port was picked,
    // only server.port() knows the number.
    if (!server.listen(&error)) {
      std::fprintf(stderr, "signpad serve: %s\n", error.c_str());
      status = kExitFailed;
    } else {
      // The demo page's address carries the token in its fragment, which a browser never sends;
      // it goes to the caller of serveBridge (stdout), never to the log.
      const std::string address =
          "http://" + server.host() + ":" + std::to_string(server.port()) + "/";
      listening(address, args.demo ? address + "demo/#token=" + *token : std::string());
      logLine(std::string("signpad ") + toolVersion() + ": listening on port " +
              std::to_string(server.port()) +
              (args.demo ? ", the demo page at the address printed on stdout, " : ", ") +
              std::to_string(options.origins.size()) + " origin(s) allowed, calls on COM" +
              std::to_string(options.defaultPadPort));
      // Both watches refer to the server, so they start once it listens and, declared after it,
      // are gone before it is. They need their names: an unnamed object would end on its own line,
      // before run.
      const SettingsWatch watch(server);
      const StopRequestWatch stopRequest(server);
      server.run();
    }
  }
  // A folder that cannot be removed does not change the exit status. This is reached after a
  // failed listen as well.
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return status;
}

namespace {

// The autostart options come first and start no bridge in this process; when both are given,
// installing wins. The message goes to stdout on success and to stderr on failure.
int runServe(const ServeArguments& args) {
  if (args.installAutostart || args.removeAutostart) {
    std::string message;
    const bool done =
        args.installAutostart ? installAutostart(&message) : removeAutostart(&message);
    std::fprintf(done ? stdout : stderr, "%s\n", message.c_str());
    return done ? kExitOk : kExitFailed;
  }
  return serveBridge(args, [](const std::string& address, const std::string& demoPage) {
    // The first line on stdout is the address, for scripts and tests that start the bridge;
    // with --demo the second is the demo page's.
    std::printf("%s\n", address.c_str());
    if (!demoPage.empty()) std::printf("%s\n", demoPage.c_str());
    // Into a pipe stdout is buffered in full, and the process now runs on: without the flush a
    // script waiting for the address would not get it until the bridge ended.
    std::fflush(stdout);
  });
}

}  // namespace

// The options write into the shared ServeArguments while the command line is parsed, after this
// function has returned; the lambda given to `commands` keeps them alive until then.
void addServeCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* command = app.add_subcommand(
      "serve", "the browser bridge: HTTP and WebSocket on the loopback for web POS pages");
  command->footer(kServeHelp);
  auto args = std::make_shared<ServeArguments>();
  // The range leaves out -1, the field's default, so serveBridge can tell "not given" from an
  // explicit 0.
  command
      ->add_option(
          "--port", args->port,
          "the TCP port (default: the setting Bridge-Port, else 47810, or a free one when other "
          "users hold 47810; 0 picks a free one)")
      ->type_name("N")
      ->check(CLI::Range(0, 65535));
  command
      ->add_option("--listen", args->listen,
                   "listen on this loopback address only: 127.0.0.1 or ::1 (default both; a "
                   "start fails when one of them is taken)")
      ->type_name("ADDRESS");
  // May be given more than once; readBridgeSettings adds each to the setting's origins and does
  // not replace them.
  command
      ->add_option("--origin", args->origins,
                   "also allow pages of this origin, scheme://host[:port] (with Bridge-Origins)")
      ->type_name("ORIGIN");
  command
      ->add_option("--pad-port", args->padPort,
                   "the COM port of calls that name none (default: the setting Bridge-PadPort, "
                   "else 1)")
      ->type_name("N")
      ->check(CLI::Range(1, 255));
  command->add_flag("--show-token", args->showToken,
                    "print the bridge token (made on first start) and exit");
  command->add_flag("--demo", args->demo,
                    "serve the demo page at /demo/ and print its address with the token");
  command->add_flag("--quiet", args->quiet, "no log on stderr");
  // The empty group keeps an option out of the help. The upper bound is one day: 24 * 60 * 60 *
  // 1000 = 86,400,000 ms.
  command->add_option("--idle-limit-ms", args->idleLimitMs)
      ->group("")
      ->check(CLI::Range(1, 86400000));
  // Tests: the port that stands for the well-known 47810 (its bridge points other users to
  // theirs; a bridge on any other port registers itself; a bridge given no port tries it first).
  command->add_option("--well-known-port", args->wellKnownPort)
      ->group("")
      ->check(CLI::Range(1, 65535));
  // From 1 KiB to 1 GiB (2^30 = 1,073,741,824 bytes). Both ends are written as std::size_t, the
  // type of the field, since Range takes two values of one type.
  command->add_option("--send-queue-bytes", args->sendQueueBytes)
      ->group("")
      ->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 30));
  command->add_flag("--install-autostart", args->installAutostart,
                    "Windows: run the bridge without a window, now and whenever this user logs on, "
                    "started again when it ends");
  command->add_flag("--remove-autostart", args->removeAutostart,
                    "Windows: stop that bridge and no longer start it at logon");
  commands.add(command, [args] { return runServe(*args); });
}

}  // namespace orveka::signpad
