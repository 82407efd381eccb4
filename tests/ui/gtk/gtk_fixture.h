#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ui/backend_gtk/gtk_module_abi.h"
#include "ui/backend_gtk/gtk_test_hooks.h"
#include "ui/dialog.h"

namespace orveka::test {

// X key symbols, as GDK names them.
inline constexpr unsigned kKeyReturn = 0xFF0D;
inline constexpr unsigned kKeyEscape = 0xFF1B;
inline constexpr unsigned kKeyPadEnter = 0xFF8D;

// The GTK module built beside the shared library.
inline std::string gtkModulePath() {
  const std::string library = ORVEKA_SHARED_LIBRARY;
  return library.substr(0, library.rfind('/') + 1) + ui::gtk_module::kFileName;
}

// The same module with the test hooks, which the window tests load in its place.
inline std::string gtkTestModulePath() {
  return ORVEKA_GTK_TEST_MODULE;
}

// An X server of the test's own (Xvfb), on the first free display number, for the rest of the
// process: GTK keeps its connection until the process ends, so the server must outlive it. It
// gets SIGTERM from the kernel when the test process ends, however it ends, and is never left
// behind.
class XvfbServer {
 public:
  static XvfbServer& shared() {
    static XvfbServer server;
    return server;
  }
  // ":N", or empty when no server could be started (error() says why).
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

 private:
  XvfbServer() {
    int ready[2];
    if (::pipe(ready) != 0) {
      error_ = "pipe failed";
      return;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(1);
      ::close(ready[0]);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      const std::string fd = std::to_string(ready[1]);
      // -displayfd: the server takes a free display number and writes it when it accepts
      // connections, so parallel tests never race for one.
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
               "tcp", "-br", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    if (pid < 0) {
      ::close(ready[0]);
      error_ = "fork failed";
      return;
    }
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    while (::poll(&wait, 1, 30000) == 1) {
      char c = 0;
      if (::read(ready[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number.push_back(c);
    }
    ::close(ready[0]);
    if (number.empty()) {
      error_ = "Xvfb did not start (is the xvfb package installed?)";
      return;
    }
    display_ = ":" + number;
  }

  std::string display_;
  std::string error_;
};

// The module's test hooks, found in the loaded module.
struct GtkHooks {
  decltype(&orveka_gtk_test_window) window = nullptr;
  decltype(&orveka_gtk_test_text) text = nullptr;
  decltype(&orveka_gtk_test_state) state = nullptr;
  decltype(&orveka_gtk_test_geometry) geometry = nullptr;
  decltype(&orveka_gtk_test_click) click = nullptr;
  decltype(&orveka_gtk_test_type) type = nullptr;
  decltype(&orveka_gtk_test_key) key = nullptr;
  decltype(&orveka_gtk_test_close) close = nullptr;
  decltype(&orveka_gtk_test_capture) capture = nullptr;
  decltype(&orveka_gtk_test_unknown_glyphs) unknownGlyphs = nullptr;

  bool load(const std::string& path) {
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) return false;
    const auto find = [module](auto& hook, const char* name) {
      hook = reinterpret_cast<std::remove_reference_t<decltype(hook)>>(::dlsym(module, name));
      return hook != nullptr;
    };
    return find(window, "orveka_gtk_test_window") && find(text, "orveka_gtk_test_text") &&
           find(state, "orveka_gtk_test_state") && find(geometry, "orveka_gtk_test_geometry") &&
           find(click, "orveka_gtk_test_click") && find(type, "orveka_gtk_test_type") &&
           find(key, "orveka_gtk_test_key") && find(close, "orveka_gtk_test_close") &&
           find(capture, "orveka_gtk_test_capture") &&
           find(unknownGlyphs, "orveka_gtk_test_unknown_glyphs");
  }

  std::string textOf(int controlId) const {
    char buffer[256];
    return text(controlId, buffer, sizeof buffer) < 0 ? std::string("<none>") : buffer;
  }
};

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A dialog's DoModal on a thread of its own; a test that fails half-way still ends it.
class ModalRun {
 public:
  static constexpr std::intptr_t kStillOpen = -100;
  explicit ModalRun(ui::Dialog& dialog)
      : result_(std::async(std::launch::async, [&dialog] { return dialog.DoModal(); })) {}
  ~ModalRun() {
    while (result_.valid() &&
           result_.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      ui::cancelOpenDialog();
    }
  }
  ModalRun(const ModalRun&) = delete;
  ModalRun& operator=(const ModalRun&) = delete;

  // What DoModal returned, or kStillOpen when it has not returned within 20 s.
  std::intptr_t result() {
    if (result_.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return kStillOpen;
    return result_.get();
  }

 private:
  std::future<std::intptr_t> result_;
};

// Windows through the real GTK module on the test's own X server: the library chooses GTK
// because a display is set, and loads the module from the build.
class GtkDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    const XvfbServer& server = XvfbServer::shared();
    ASSERT_FALSE(server.display().empty()) << server.error();
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("ORVEKA_UI");
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to look for
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv(ui::gtk_module::kPathVariable, gtkTestModulePath().c_str(), 1);
    ASSERT_TRUE(hooks.load(gtkTestModulePath())) << ::dlerror();
  }

  // Waits until the window of `templateId` is on screen (mapped, so X input reaches it).
  bool waitForWindow(int templateId, int firstControl) const {
    return waitUntil([&] {
      return hooks.window() == templateId && (hooks.state(firstControl) & kGtkTestMapped) != 0;
    });
  }
  bool waitForNoWindow() const {
    return waitUntil([&] { return hooks.window() == 0; });
  }

  GtkHooks hooks;
};

}  // namespace orveka::test
