// Choosing and loading the GTK module: calls through it end to end, and the fall-back to no
// window when the module is missing or there is no display to show it on.
#include <cstdlib>
#include <future>
#include <optional>

#include "OrvekaSignPad.h"
#include "sim/pad_simulator.h"
#include "support/process_run.h"
#include "support/pty_pair.h"
#include "ui/backend_choice.h"
#include "ui/gtk/gtk_fixture.h"

// This test program's own LeakSanitizer suppressions, the same as gtk_library_leaks.supp gives
// the client programs it runs: fontconfig, loaded with GTK, keeps caches for the process's life.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace orveka::test {
namespace {

constexpr unsigned kPort = 5;
constexpr int kCustomerNumberWindow = 4009;
constexpr int kNumberBox = 4006;

// Sets an environment variable for one scope and puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A simulated pad on port 5 of a fresh settings folder.
struct PadOnPort5 {
  PadOnPort5() {
    settings.setModel("PDX-5000");
    settings.setPort(kPort, pad.devicePath());
  }
  TempSettings settings;
  sim::PadSimulator pad;
};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// keypad_call run by the signpad command, a client program of the shared library, with the
// customer typing on the pad. LD_DEBUG has the dynamic loader say which files it loads.
ProcessResult signpadKeypad(PadOnPort5& pad) {
  pad.pad.customer().typesAndEnters("1234");
  const ScopedVariable loaderTrace("LD_DEBUG", "files");
  // The window tests point the library at the module with the test hooks; a client program
  // finds the one beside the library.
  const ScopedVariable besideTheLibrary(ui::gtk_module::kPathVariable, "");
  const ScopedVariable leaks(
      "LSAN_OPTIONS", "suppressions=" ORVEKA_SOURCE_DIR "/tests/ui/gtk/gtk_library_leaks.supp");
  ProcessOptions options;
  options.workingDirectory = pad.settings.root();
  return runProcess(ORVEKA_SIGNPAD, {"keypad", "--port", "5"}, options);
}

bool loadedTheModuleBesideTheLibrary(const ProcessResult& run) {
  return contains(run.err, "file=" + gtkModulePath() + " [0];  dynamically loaded by");
}

using GtkModuleLoading = GtkDisplay;

TEST_F(GtkModuleLoading, KeypadCallTakesTheNumberTypedIntoTheGtkWindow) {
  PadOnPort5 pad;
  EXPECT_STREQ(ui::platformBackend().name(), "gtk");
  char number[41] = {};
  auto call = std::async(std::launch::async, [&] { return keypad_call(kPort, 38400, number); });
  EXPECT_TRUE(waitForWindow(kCustomerNumberWindow, kNumberBox));
  EXPECT_EQ(hooks.type(kNumberBox, "880101"), 1);
  EXPECT_EQ(hooks.key(kKeyReturn), 1);
  if (call.wait_for(std::chrono::seconds(20)) != std::future_status::ready) orveka_cancel();
  EXPECT_EQ(call.get(), 0);
  EXPECT_STREQ(number, "880101");
  EXPECT_TRUE(waitForNoWindow());
}

TEST_F(GtkModuleLoading, AClientProgramFindsTheModuleBesideTheLibrary) {
  PadOnPort5 pad;
  const ProcessResult run = signpadKeypad(pad);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err.substr(run.err.size() - 2000);
  EXPECT_TRUE(contains(run.out, "number: 1234")) << run.out;
  EXPECT_TRUE(loadedTheModuleBesideTheLibrary(run));
}

TEST(GtkModuleFallback, WithoutADisplayForGtkAClientProgramStillWorks) {
  PadOnPort5 pad;
  const ScopedVariable forced("ORVEKA_UI", "gtk");
  const ScopedVariable noServer("DISPLAY", ":9999");  // nothing listens there
  const ScopedVariable x11("GDK_BACKEND", "x11");
  const ProcessResult run = signpadKeypad(pad);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_TRUE(contains(run.out, "number: 1234")) << run.out;
  // The module was tried, and its failure to open the display left the call headless.
  EXPECT_TRUE(loadedTheModuleBesideTheLibrary(run));
}

TEST(GtkModuleFallback, AMissingModuleLeavesTheCallHeadless) {
  PadOnPort5 pad;
  const ScopedVariable forced("ORVEKA_UI", "gtk");
  const ScopedVariable missing(ui::gtk_module::kPathVariable,
                               "/nonexistent/libOrvekaSignPadGtk.so");
  EXPECT_STREQ(ui::platformBackend().name(), "headless");
  pad.pad.customer().typesAndEnters("5678");
  char number[41] = {};
  EXPECT_EQ(keypad_call(kPort, 38400, number), 0);
  EXPECT_STREQ(number, "5678");
}

}  // namespace
}  // namespace orveka::test
