// signpad demo: a signature captured from a simulated pad, with nothing configured beforehand.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "OrvekaSignPad.h"
#include "call_report.h"
#include "command_line.h"
#include "export_call.h"
#include "picture_preview.h"
#include "settings/settings_backend.h"
#include "sim/pad_simulator.h"
#include "subcommands.h"

namespace orveka::signpad {
namespace {

const char kUsage[] =
    "usage: signpad demo [--model MODEL] [--amount AMOUNT] [--out FILE] [--signature NAME]\n"
    "Starts a simulated pad on a pseudo-terminal, points a temporary settings folder at it and\n"
    "captures a signature with sign_call. Everything temporary is removed afterwards.\n"
    "  --model MODEL      PDX-5000 (default), PDX-5020 or PDX-IMG\n"
    "  --amount AMOUNT    the amount the customer signs for (default 5000)\n"
    "  --out FILE         the signature BMP (default signature.bmp)\n"
    "  --signature NAME   zigzag, loop or initials (default)\n";

// DEMONSTRATION KEYS, for the simulated pad of this command only. They are not a default of
// the library (which has none) and must never be configured for a real pad.
constexpr const char* kDemoSignKey = "0123456789ABCDEF";
constexpr const char* kDemoMasterKey = "FEDCBA9876543210";
// Used both for the settings entry "COM1" and as the port argument of sign_call; the two must
// agree for the call to find the simulated pad.
constexpr unsigned kDemoPort = 1;

// A settings folder of its own for the demo, removed on every way out.
class DemoSettings {
 public:
  // mkdtemp replaces the six X's in place, which is why the pattern is a writable array. If it
  // fails, root_ stays empty, ok() is false and the environment is left as it was.
  DemoSettings() {
    char pattern[] = "/tmp/signpad-demo-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) root_ = pattern;
    // The old value is copied before setenv, which may invalidate the pointer from getenv. The
    // separate flag tells a variable set to "" from one that was not set at all.
    const char* previous = std::getenv("ORVEKA_CONFIG_DIR");
    if (previous != nullptr) previous_ = previous;
    hadPrevious_ = previous != nullptr;
    if (!root_.empty()) ::setenv("ORVEKA_CONFIG_DIR", root_.c_str(), 1);
  }
  // Puts the variable back, or unsets it, before the folder goes. The error_code overload keeps a
  // failed removal from throwing out of the destructor.
  ~DemoSettings() {
    if (hadPrevious_) {
      ::setenv("ORVEKA_CONFIG_DIR", previous_.c_str(), 1);
    } else {
      ::unsetenv("ORVEKA_CONFIG_DIR");
    }
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  // A copy would restore the environment and delete the folder a second time.
  DemoSettings(const DemoSettings&) = delete;
  DemoSettings& operator=(const DemoSettings&) = delete;

  bool ok() const { return !root_.empty(); }
  // Through the library's own settings store, which now points at the demo's folder.
  static bool set(const std::string& name, const std::string& value) {
    return platformSettings().write(
               name.c_str(), {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()}) ==
           0;
  }

 private:
  std::string root_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace

// The order of the steps matters: the settings folder must exist before anything is stored, the
// pad must be running before its device path can be stored as COM1, and the signature must be
// queued before sign_call waits for it.
int runDemo(int argc, char** argv) {
  CommandLine line({"model", "amount", "out", "signature"}, {"help"});
  if (!line.parse(argc, argv)) return usageError(kUsage, line.error());
  if (line.flag("help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::string model = line.valueOr("model", "PDX-5000");
  const std::string amount = line.valueOr("amount", "5000");
  const std::string out = line.valueOr("out", "signature.bmp");
  const auto signature = sim::Signature::builtIn(line.valueOr("signature", "initials"));
  // Checked before DemoSettings is built, so a wrong argument creates no folder and changes no
  // environment variable.
  if (model != "PDX-5000" && model != "PDX-5020" && model != "PDX-IMG") {
    return usageError(kUsage, "--model is PDX-5000, PDX-5020 or PDX-IMG");
  }
  if (!signature) return usageError(kUsage, "--signature is zigzag, loop or initials");

  // Declared before the pad and therefore destroyed after it: the folder stays until the simulator
  // is gone.
  DemoSettings settings;
  if (!settings.ok()) {
    std::fprintf(stderr, "signpad: no temporary folder for the demo settings\n");
    return 1;
  }
  // No window on the PC: the pad's pen-up confirms the signature, as with a real pad.
  ::setenv("ORVEKA_UI", "headless", 1);
  settings.set("Sign-Key", kDemoSignKey);
  settings.set("Sign-MasterKey", kDemoMasterKey);
  // Has to follow the redirected settings folder, or the demo would replace the model stored in
  // the user's own settings.
  if (set_signpad(model.c_str()) != 0) {
    std::fprintf(stderr, "signpad: cannot store the model\n");
    return 1;
  }
  sim::SimOptions options;
  options.model = model;
  // The simulator gets the same two keys as the settings above; with different ones the two sides
  // could not read each other's sign data.
  options.signKey = kDemoSignKey;
  options.signMasterKey = kDemoMasterKey;
  sim::PadSimulator pad(options);
  if (!pad.ok()) {
    std::fprintf(stderr, "signpad: cannot start the simulated pad: %s\n", pad.error().c_str());
    return 1;
  }
  settings.set("COM" + std::to_string(kDemoPort), pad.devicePath());
  pad.customer().signs(*signature);
  std::printf("simulated %s pad on %s (COM%u), demonstration keys\n", model.c_str(),
              pad.devicePath().c_str(), kDemoPort);

  // Sixteen characters and a NUL; the report below shows at most those sixteen.
  char serial[17] = {};
  unsigned char data[1536] = {};
  unsigned char trailer[32] = {};
  // The callback fills serial, data and trailer by reference, so all three must live until
  // runWaiting returns. A positive result is the number of sign-data bytes, which the report uses
  // as the length.
  const int result = runWaiting("the signature", kDemoPort, [&] {
    return sign_call(static_cast<int>(kDemoPort), 38400, amount.c_str(), serial, data, trailer,
                     out.c_str());
  });
  pad.stop();
  CallReport report("sign_call", result);
  SignRowImage picture{};
  if (result > 0 && readSignatureBmp(out, &picture)) {
    report.addText("serial", serial, 16);
    report.add("signData", data, static_cast<std::size_t>(result), CallReport::Kind::Hex);
    report.addNote("bmp", out);
    report.setPreview(previewRowImage(picture));
  }
  std::fputs(report.text().c_str(), stdout);
  // The exit status follows the call's result alone, whether or not the BMP could be read back.
  return result > 0 ? 0 : 1;
}

}  // namespace orveka::signpad
