// signpad serve: the loopback bridge that lets a web page (and any local program) call the pad.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "autostart.h"
#include "base/local_time.h"
#include "bridge_pad_calls.h"
#include "bridge_server.h"
#include "bridge_settings.h"
#include "eb_exports.h"
#include "exit_status.h"
#include "settings/setting_names.h"
#include "subcommands.h"
#include "tool_version.h"

namespace orveka::signpad {
namespace {

constexpr unsigned short kDefaultPort = 47810;

const char kServeHelp[] =
    "Serves HTTP and a WebSocket on the loopback only (127.0.0.1 and [::1]):\n"
    "  ws://127.0.0.1:PORT/v1   JSON-RPC 2.0, subprotocol orveka.v1 (bindings/js is its client)\n"
    "  GET /v1/status           version, busy, the model configured, the pad's port\n"
    "  GET /metrics             Prometheus text: calls, durations, failures, connections\n"
    "  GET /demo/               the demo page: a signature drawn live, a keypad entry, a card\n"
    "A page may call it when its origin is in Bridge-Origins (signpad config set Bridge-Origins\n"
    "\"https://pos.example.com\", or --origin); a program without an Origin sends the bridge\n"
    "token as 'Authorization: Bearer TOKEN' (--show-token prints it). Keys never pass the bridge.\n"
    "\n"
    "Starting with the session:\n"
    "  Linux:   systemctl --user enable --now orveka-signpad-bridge.service\n"
    "  Windows: signpad.exe serve --install-autostart (a per-user Run entry;\n"
    "           --remove-autostart takes it away)\n";

struct ServeArguments {
  int port = -1;  // -1: the setting Bridge-Port, else 47810; 0: any free port
  std::vector<std::string> listen;
  std::vector<std::string> origins;
  int padPort = 1;
  bool showToken = false;
  bool quiet = false;
  bool installAutostart = false;
  bool removeAutostart = false;
};

void logLine(const std::string& line) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  std::tm local{};
  char stamp[32] = {};
  if (localTimeNow(local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(stderr, "%s signpad serve: %s\n", stamp, line.c_str());
  std::fflush(stderr);
}

int runServe(const ServeArguments& args) {
  if (args.installAutostart || args.removeAutostart) {
    std::string message;
    const bool done =
        args.installAutostart ? installAutostart(&message) : removeAutostart(&message);
    std::fprintf(done ? stdout : stderr, "%s\n", message.c_str());
    return done ? kExitOk : kExitFailed;
  }
  std::string error;
  const std::optional<std::string> token = bridgeToken(&error);
  if (!token) {
    std::fprintf(stderr, "signpad serve: %s\n", error.c_str());
    return kExitFailed;
  }
  if (args.showToken) {
    std::printf("%s\n", token->c_str());
    return kExitOk;
  }

  bridge::BridgeOptions options;
  options.port = kDefaultPort;
  if (args.port >= 0) {
    options.port = static_cast<unsigned short>(args.port);
  } else if (const std::optional<std::string> stored = readTextSetting(kBridgePort)) {
    int port = 0;
    const auto [end, failed] =
        std::from_chars(stored->data(), stored->data() + stored->size(), port);
    if (failed != std::errc() || end != stored->data() + stored->size() || port < 1 ||
        port > 65535) {
      std::fprintf(stderr, "signpad serve: %s is \"%s\", not a port 1 to 65535\n", kBridgePort,
                   stored->c_str());
      return kExitFailed;
    }
    options.port = static_cast<unsigned short>(port);
  }
  if (!args.listen.empty()) options.addresses = args.listen;
  std::string origins = readTextSetting(kBridgeOrigins).value_or("");
  for (const std::string& origin : args.origins) origins += " " + origin;
  const std::optional<std::vector<std::string>> allowed = bridge::parseOrigins(origins, &error);
  if (!allowed) {
    std::fprintf(stderr, "signpad serve: %s\n", error.c_str());
    return kExitUsage;
  }
  options.origins = *allowed;
  options.token = *token;
  options.defaultPadPort = args.padPort;
  options.settingsStatus = [] {
    const std::optional<std::string> model = readTextSetting(setting::kModel);
    nlohmann::json status = {{"modelConfigured", model.has_value()}};
    if (model) status["model"] = *model;
    return status;
  };
  options.ebExport = [](const std::string& name) -> std::optional<bridge::EbExportShape> {
    const EbExport* found = ebExportNamed(name);
    if (found == nullptr) return std::nullopt;
    bridge::EbExportShape shape;
    for (std::size_t i = 0; i < found->arguments.size(); ++i) {
      shape.arguments.emplace_back(found->arguments[i]);
      if (found->amount != nullptr && std::string(found->arguments[i]) == found->amount) {
        shape.amountIndex = static_cast<int>(i);
      }
    }
    return shape;
  };
  if (!args.quiet) options.log = logLine;

  const std::filesystem::path scratch = makeScratchFolder(&error);
  if (scratch.empty()) {
    std::fprintf(stderr, "signpad serve: %s\n", error.c_str());
    return kExitFailed;
  }
  int status = kExitOk;
  {
    LibraryPadCalls pad(scratch);
    bridge::BridgeServer server(options, pad);
    if (!server.listen(&error)) {
      std::fprintf(stderr, "signpad serve: %s\n", error.c_str());
      status = kExitFailed;
    } else {
      // The first line on stdout is the address, for scripts and tests that start the bridge.
      std::printf("http://127.0.0.1:%u/\n", static_cast<unsigned>(server.port()));
      std::fflush(stdout);
      logLine(std::string("signpad ") + toolVersion() + ": listening on port " +
              std::to_string(server.port()) + ", demo page at http://127.0.0.1:" +
              std::to_string(server.port()) + "/demo/, " + std::to_string(options.origins.size()) +
              " origin(s) allowed, calls on COM" + std::to_string(options.defaultPadPort));
      server.run();
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return status;
}

}  // namespace

void addServeCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* command = app.add_subcommand(
      "serve", "the browser bridge: HTTP and WebSocket on the loopback for web POS pages");
  command->footer(kServeHelp);
  auto args = std::make_shared<ServeArguments>();
  command
      ->add_option(
          "--port", args->port,
          "the TCP port (default: the setting Bridge-Port, else 47810; 0 picks a free one)")
      ->type_name("N")
      ->check(CLI::Range(0, 65535));
  command
      ->add_option("--listen", args->listen,
                   "listen on this loopback address only: 127.0.0.1 or ::1 (default both)")
      ->type_name("ADDRESS");
  command
      ->add_option("--origin", args->origins,
                   "also allow pages of this origin, scheme://host[:port] (with Bridge-Origins)")
      ->type_name("ORIGIN");
  command
      ->add_option("--pad-port", args->padPort, "the COM port of calls that name none (default 1)")
      ->type_name("N")
      ->check(CLI::Range(1, 255));
  command->add_flag("--show-token", args->showToken,
                    "print the bridge token (made on first start) and exit");
  command->add_flag("--quiet", args->quiet, "no log on stderr");
  command->add_flag("--install-autostart", args->installAutostart,
                    "Windows: start signpad serve when this user logs on");
  command->add_flag("--remove-autostart", args->removeAutostart,
                    "Windows: no longer start it at logon");
  commands.add(command, [args] { return runServe(*args); });
}

}  // namespace orveka::signpad
