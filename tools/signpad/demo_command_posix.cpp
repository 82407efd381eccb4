// signpad demo: a signature captured from a simulated pad, with nothing configured beforehand.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "OrvekaSignPad.h"
#include "call_options.h"
#include "call_report.h"
#include "exit_status.h"
#include "serve_bridge.h"
#include "settings/settings_backend.h"
#include "signature_files.h"
#include "signature_picture.h"
#include "sim/pad_simulator.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

// DEMONSTRATION KEYS, for the simulated pad of this command only. They are not a default of
// the library (which has none) and must never be configured for a real pad.
constexpr const char* kDemoSignKey = "0123456789ABCDEF";
constexpr const char* kDemoMasterKey = "FEDCBA9876543210";
// Names the settings entry "COM1" and is also the port handed to sign_call, so the simulated pad
// is found only while both use this constant.
constexpr unsigned kDemoPort = 1;

// A settings folder of its own for the demo, removed on every way out.
class DemoSettings {
 public:
  DemoSettings() {
    // In $TMPDIR when set, else /tmp.
    std::error_code noTemp;
    // When there is no temporary directory this path is empty and the pattern becomes a relative
    // name. Testing noTemp before mkdtemp keeps the folder from being created in the current
    // directory.
    std::string pattern =
        (std::filesystem::temp_directory_path(noTemp) / "signpad-demo-XXXXXX").string();
    if (!noTemp && ::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    // Saved as a string because setenv may invalidate what getenv returned; hadPrevious_ keeps
    // "set but empty" apart from "not set", which the destructor undoes differently.
    const char* previous = std::getenv("ORVEKA_CONFIG_DIR");
    if (previous != nullptr) previous_ = previous;
    hadPrevious_ = previous != nullptr;
    if (!root_.empty()) ::setenv("ORVEKA_CONFIG_DIR", root_.c_str(), 1);
  }
  // Runs on each return of runDemo after construction, early failures included. When no folder was
  // made there is nothing to remove, and a removal error is dropped rather than thrown.
  ~DemoSettings() {
    if (hadPrevious_) {
      ::setenv("ORVEKA_CONFIG_DIR", previous_.c_str(), 1);
    } else {
      ::unsetenv("ORVEKA_CONFIG_DIR");
    }
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  // Two owners of one folder would both delete it and both reset the variable.
  DemoSettings(const DemoSettings&) = delete;
  DemoSettings& operator=(const DemoSettings&) = delete;

  bool ok() const { return !root_.empty(); }
  // Through the library's own settings store, which now points at the demo's folder.
  static bool set(const std::string& name, const std::string& value) {
    return platformSettings().write(
        name.c_str(), {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
  }

 private:
  std::string root_;
  std::string previous_;
  bool hadPrevious_ = false;
};

struct DemoState {
  std::string model = "PDX-5000";
  std::string amount = "5000";
  std::string out = "signature.bmp";
  std::string signature = "initials";
  SignatureFiles files;
  bool browser = false;
  int port = 0;  // the bridge's: 0 any free one
  bool noOpen = false;
};

// The desktop's browser on the page, where there is a desktop and xdg-open: it is not waited for.
void openInBrowser(const std::string& page) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return;
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "xdg-open";
  std::string address = page;
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", &quiet, nullptr, argv, environ) == 0) {
    std::thread([child] {
      int status = 0;
      ::waitpid(child, &status, 0);
    }).detach();
    std::printf("opened in the desktop's browser\n");
  }
  posix_spawn_file_actions_destroy(&quiet);
}

// What both demos start from: the demonstration keys and the model in the demo's own settings,
// and the simulated pad on the demo's port. Empty when ready, else why not.
std::string startDemoPad(const std::string& model, DemoSettings& settings,
                         std::optional<sim::PadSimulator>& pad) {
  if (!settings.ok()) return "no temporary folder for the demo settings";
  // No window on the PC: the pad's pen-up confirms the signature, as with a real pad.
  ::setenv("ORVEKA_UI", "headless", 1);
  settings.set("Sign-Key", kDemoSignKey);
  settings.set("Sign-MasterKey", kDemoMasterKey);
  if (set_signpad(model.c_str()) != 0) return "cannot store the model";
  sim::SimOptions options;
  options.model = model;
  options.signKey = kDemoSignKey;
  options.signMasterKey = kDemoMasterKey;
  pad.emplace(options);
  if (!pad->ok()) return "cannot start the simulated pad: " + pad->error();
  settings.set("COM" + std::to_string(kDemoPort), pad->devicePath());
  std::printf("simulated %s pad on %s (COM%u), demonstration keys\n", model.c_str(),
              pad->devicePath().c_str(), kDemoPort);
  return {};
}

// The simulated pad, the bridge and the demonstration keys in a temporary settings folder, until
// Ctrl-C: the demo page's address printed.
int runBrowserDemo(const DemoState& s) {
  const auto signature = sim::Signature::builtIn(s.signature);
  DemoSettings settings;
  std::optional<sim::PadSimulator> pad;
  if (const std::string problem = startDemoPad(s.model, settings, pad); !problem.empty()) {
    std::fprintf(stderr, "signpad: %s\n", problem.c_str());
    return kExitFailed;
  }
  // A customer for every call of the page: signs each signature, keys 1234 at each entry.
  const std::string entry = "1234";
  pad->addCustomerAction({sim::CustomerAction::Kind::Sign, {}, *signature, 1000, true});
  pad->addCustomerAction(
      {sim::CustomerAction::Kind::Enter, {entry.begin(), entry.end()}, std::nullopt, 1000, true});
  ServeArguments args;
  args.port = s.port;
  args.padPort = static_cast<int>(kDemoPort);
  args.demo = true;
  const bool noOpen = s.noOpen;
  const int status = serveBridge(args, [noOpen](const std::string&, const std::string& page) {
    std::printf("demo page: %s\nCtrl-C ends the demo (the pad, the bridge, the settings)\n",
                page.c_str());
    std::fflush(stdout);
    if (!noOpen) openInBrowser(page);
    std::fflush(stdout);
  });
  pad->stop();
  return status;
}

int runDemo(const DemoState& s) {
  const std::string& amount = s.amount;
  const std::string& out = s.out;
  const auto signature = sim::Signature::builtIn(s.signature);
  DemoSettings settings;
  std::optional<sim::PadSimulator> pad;
  if (const std::string problem = startDemoPad(s.model, settings, pad); !problem.empty()) {
    std::fprintf(stderr, "signpad: %s\n", problem.c_str());
    return kExitFailed;
  }
  pad->customer().signs(*signature);

  char serial[17] = {};
  unsigned char data[1536] = {};
  unsigned char trailer[32] = {};
  CallOptions call;
  call.port = static_cast<int>(kDemoPort);
  if (std::string error; !bindDocument(s.files, &error)) {
    std::fprintf(stderr, "signpad demo: %s\n", error.c_str());
    return kExitFailed;
  }
  const int result = runCall("the signature", call, [&] {
    return sign_call(static_cast<int>(kDemoPort), 38400, amount.c_str(), serial, data, trailer,
                     out.c_str());
  });
  pad->stop();
  CallReport report("demo", "sign_call", result);
  if (result > 0) {
    report.outputs().addText("serial", serial, 16);
    report.outputs().add("signData", data, static_cast<std::size_t>(result), FieldList::Kind::Hex);
    writeSignatureFiles(report, s.files);
    addSignaturePicture(report, out);
  }
  return finish(report, false);
}

}  // namespace

void addDemoCommand(CLI::App& app, CommandSet& commands) {
  CLI::App* command = app.add_subcommand(
      "demo", "capture a signature from a simulated pad, with nothing configured");
  command->footer(
      "Starts a simulated pad on a pseudo-terminal, points a temporary settings folder at it "
      "and captures a signature with sign_call. Everything temporary is removed afterwards.\n"
      "With --browser: the same pad behind signpad serve, the demo page's address printed (and\n"
      "opened on a desktop), until Ctrl-C.");
  auto state = std::make_shared<DemoState>();
  command->add_option("--model", state->model, "PDX-5000 (default), PDX-5020 or PDX-IMG")
      ->check(padModelName());
  command->add_option("--amount", state->amount, "the amount signed for (default 5000)")
      ->check(amountText());
  command->add_option("--out", state->out, "the signature BMP (default signature.bmp)")
      ->type_name("FILE");
  command->add_option("--signature", state->signature, "zigzag, loop or initials (default)")
      ->check(CLI::IsMember(sim::Signature::builtInNames()))
      ->type_name("NAME");
  addSignatureFileOptions(command, &state->files);
  command->add_flag("--browser", state->browser,
                    "the browser demo: the simulated pad behind signpad serve, the demo page's "
                    "address printed (and opened on a desktop), until Ctrl-C");
  command
      ->add_option("--port", state->port, "--browser: the bridge's TCP port (default: a free one)")
      ->check(CLI::Range(0, 65535))
      ->type_name("N");
  command->add_flag("--no-open", state->noOpen, "--browser: print the address, open no browser");
  commands.add(command,
               [state] { return state->browser ? runBrowserDemo(*state) : runDemo(*state); });
}

}  // namespace orveka::signpad
